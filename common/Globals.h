#pragma once
// Button-face colouring of windows and of their option buttons, check boxes, frames and labels.

class QWidget;

namespace morvane
{

void SetFormColors(QWidget* window);
void SetControlColors(QWidget* window);

} // namespace morvane
