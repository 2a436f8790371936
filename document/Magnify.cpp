/*
 * Scales pictures between their true size and the magnified canvas. Both directions rely on
 * magnifiedSize, so a view built at one factor is recognised by its size when it is folded back at
 * that factor.
 */
#include "document/Magnify.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"

namespace morvane
{

double nextMagnifyFactor(double factor, int button)
{
    if (factor == 0) factor = 1;
    if (button == 1) {
        factor += 1;
        if (factor > 3) factor = 3;
    } else {
        factor -= 1;
        if (factor <= 0) factor = 1;
    }
    return factor;
}

void foldBackInto(DrawingSurface& orig, const QImage& view, double factor)
{
    if (!view.isNull()) {
        // A differing size is taken as a resized canvas: a 100-wide picture at factor 3 has a
        // 300-wide view, so a 360-wide view makes orig 120 wide. A view side of 1 would round to 0
        // and is raised to 1.
        if (factor > 0 && view.size() != magnifiedSize(orig.size(), factor)) {
            const auto side = [factor](int viewSide) {
                return int(qMax(1LL, roundHalfEven(viewSide / factor)));
            };
            orig.tryResize(side(view.width()), side(view.height()));
        }
        orig.PaintPicture(view, 0, 0, orig.width(), orig.height(),
                          QRect(0, 0, view.width(), view.height()));
    }
    orig.commit();
}

QSize magnifiedSize(QSize trueSize, double factor)
{
    return QSize(int(roundHalfEven(trueSize.width() * factor)),
                 int(roundHalfEven(trueSize.height() * factor)));
}

void showMagnified(DrawingSurface& canvas, const QImage& orig, double factor)
{
    canvas.setPicture(QImage());
    const QSize view = magnifiedSize(orig.size(), factor);
    canvas.PaintPicture(orig, 0, 0, view.width(), view.height());
    canvas.commit();
}

} // namespace morvane
