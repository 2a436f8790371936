#pragma once
// The single-press tools of an image window: flood fill, colour picker, magnifier and text. Each
// acts once on the press; their moves and releases do nothing.

namespace morvane
{

class frmImage;

// "flood": fills the connected area of the pressed colour with the fore colour (button 1) or
// the back colour, sets Dirty and records one undo step, also when nothing changed.
void floodPress(frmImage& window, int button, double x, double y);

// "dropper": the fore colour (button 1) or the back colour takes the colour under the point.
void dropperPress(frmImage& window, int button, double x, double y);

// "magnify": zooms the view in (button 1) or out, between factors 1 and 3. The picture at its
// true size is kept in picOrig; painting done while magnified is folded back into it first.
void magnifyPress(frmImage& window, int button);

// "text": asks for the text in the Draw Text dialog, waiting while events run, and prints it
// line by line at the point in the fore colour; Cancel draws nothing.
void textPress(frmImage& window, double x, double y);

} // namespace morvane
