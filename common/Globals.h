#pragma once
// Button-face colouring of windows and of their option buttons, check boxes, frames and labels,
// and the dialogs' push buttons.

class QPushButton;
class QString;
class QWidget;

namespace morvane
{

void SetFormColors(QWidget* window);
void SetControlColors(QWidget* window);
// A dialog's push button, found by its name; Enter never presses it unless it is the default.
QPushButton* dialogButton(QWidget* parent, const char* name, const QString& caption);

} // namespace morvane
