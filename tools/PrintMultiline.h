#pragma once
// Printing a text of several lines so that every line starts at the same left edge.

#include <QFont>
#include <QString>

namespace morvane
{

class DrawingSurface;

// Prints text on target with its font and text colour, the first line's top-left at (x, y) and
// each further line one line of the font lower, again from x. Lines end at a carriage return and
// line feed pair, or at a line feed alone (what the text boxes give). A final line break adds no
// empty line; two breaks in a row print an empty one.
void PrintMultiline(DrawingSurface& target, const QString& text, double x, double y);

// target with the name, size, bold, italic, underline and strikethrough of source.
QFont withFontFace(QFont target, const QFont& source);

} // namespace morvane
