/*
 * Cuts a text at its line feeds and prints the pieces one below another, leaving the step down to
 * the surface's current point; a separate helper gives one font the look of another.
 */
#include "tools/PrintMultiline.h"

#include "document/DrawingSurface.h"

namespace morvane
{

void PrintMultiline(DrawingSurface& target, const QString& text, double x, double y)
{
    target.setCurrentY(y);
    QStringView rest(text);
    while (!rest.isEmpty()) {
        QStringView line = rest;
        const qsizetype lf = rest.indexOf(QLatin1Char('\n'));
        if (lf < 0) {
            rest = QStringView();
        } else {
            line = rest.left(lf);
            // A carriage return is dropped only in front of a line feed; one at the very end of
            // the text stays in its line.
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            rest = rest.mid(lf + 1);
        }
        target.setCurrentX(x);
        // Print moves the current point down one line of the font.
        target.Print(line.toString());
    }
}

QFont withFontFace(QFont target, const QFont& source)
{
    target.setFamily(source.family());
    // pointSizeF is -1 for a font sized in pixels, so the size is copied in whichever unit source
    // uses.
    if (source.pointSizeF() > 0)
        target.setPointSizeF(source.pointSizeF());
    else
        target.setPixelSize(source.pixelSize());
    target.setBold(source.bold());
    target.setItalic(source.italic());
    target.setUnderline(source.underline());
    target.setStrikeOut(source.strikeOut());
    return target;
}

} // namespace morvane
