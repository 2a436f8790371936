#include "common/Artwork.h"

#include "tools/ToolTable.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

// The artwork resource is compiled into the static UI library; calling its initialiser from here
// keeps the linker from dropping it.
static void initArtworkResource()
{
    // Q_INIT_RESOURCE declares an external function and so has to expand outside any namespace,
    // which is why this helper stands above morvane. The static makes the call happen once.
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    Q_UNUSED(done);
}

namespace morvane
{

namespace
{

struct CommandPicture {
    const char* key;
    const char* themeName; // the freedesktop name, or nullptr where there is none
};

// The key is also the file name below command/, so a new row needs an SVG of that name. "pastenew"
// has no row because commandIcon turns it into "paste" first.
const CommandPicture kCommandPictures[] = {
    {"new", "document-new"},   {"open", "document-open"},
    {"save", "document-save"}, {"saveas", "document-save-as"},
    {"browse", nullptr},       {"print", "document-print-preview"},
    {"undo", "edit-undo"},     {"redo", "edit-redo"},
    {"cut", "edit-cut"},       {"copy", "edit-copy"},
    {"paste", "edit-paste"},   {"canvas", nullptr},
    {"crop", nullptr},         {"selectall", "edit-select-all"},
    {"selectnone", nullptr},
};

struct PointerEntry {
    const char* key;
    QPoint hotSpot; // on the 32-pixel picture
};

const PointerEntry kPointers[] = {
    {"text", {16, 16}},  {"magnify", {12, 12}}, {"dropper", {3, 28}}, {"flood", {10, 28}},
    {"pencil", {3, 28}}, {"eraser", {8, 24}},   {"spray", {12, 5}},   {"hand", {16, 17}},
};

constexpr int kPointerSide = 32;

// Registers the resource before handing out a path, so the result can be opened at once. Folder
// "command" with key "new" gives ":/artwork/command/new.svg".
QString artworkFile(const QString& folder, const QString& key)
{
    initArtworkResource();
    return QStringLiteral(":/artwork/%1/%2.svg").arg(folder, key);
}

// Takes the theme's picture wherever the theme draws it at the size asked for, scalable or at
// least that large; a smaller one would be blown up into a blur, so Morvane's own picture is
// drawn at those sizes instead. Asked afresh each time, so a change of theme shows at once.
class ThemeFirstEngine final : public QIconEngine
{
public:
    ThemeFirstEngine(const QString& themeName, const QIcon& own)
        : themeName_(themeName), theme_(QIcon::fromTheme(themeName)), own_(own)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Both icons are asked at ratio 1: `size` is already in device pixels.
        const QPixmap themed = theme_.pixmap(size, 1.0, mode, state);
        // One side reaching the requested length is enough, because a picture that is not square
        // fills only one of them: for 32×32, a 32×20 picture is taken and a 24×24 one is not.
        if (!themed.isNull() &&
            (themed.width() >= size.width() || themed.height() >= size.height()))
            return themed;
        return own_.pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is in logical pixels while pixmap() wants device pixels. A 24×24 rectangle
        // at ratio 2 asks for 48×48, so the picture is not enlarged when it is drawn into the
        // rectangle.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new ThemeFirstEngine(themeName_, own_); }
    QString key() const override { return QStringLiteral("MorvaneThemeFirst"); }
    QString iconName() override { return themeName_; }
    // There is something to draw even when the theme lacks the name, since own_ then stands in.
    bool isNull() override { return false; }

private:
    QString themeName_;
    QIcon theme_;
    QIcon own_;
};

QIcon makeCommandIcon(const CommandPicture& picture)
{
    const QIcon own(artworkFile("command", QString::fromLatin1(picture.key)));
    if (!picture.themeName) return own;
    // The QIcon takes ownership of the engine.
    return QIcon(new ThemeFirstEngine(QString::fromLatin1(picture.themeName), own));
}

const PointerEntry* findPointer(const QString& key)
{
    for (const PointerEntry& entry : kPointers)
        if (key == QLatin1String(entry.key)) return &entry;
    return nullptr;
}

int pointerSide(qreal scale)
{
    // Does not go below 32: scale 0.5 gives 32, 1.25 gives 40 and 2 gives 64.
    return qMax(kPointerSide, qRound(kPointerSide * scale));
}

QPixmap renderPointer(const QString& key, int side)
{
    QSvgRenderer renderer(artworkFile("pointers", key));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the renderer paints over whatever is there.
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p);
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon commandIcon(const QString& key)
{
    static QHash<QString, QIcon> cache;
    const QString picture = key == QLatin1String("pastenew") ? QStringLiteral("paste") : key;
    if (auto it = cache.constFind(picture); it != cache.constEnd()) return *it;
    for (const CommandPicture& entry : kCommandPictures)
        if (picture == QLatin1String(entry.key))
            return *cache.insert(picture, makeCommandIcon(entry));
    return {};
}

QStringList commandIconKeys()
{
    QStringList keys;
    for (const CommandPicture& entry : kCommandPictures)
        keys << QString::fromLatin1(entry.key);
    return keys;
}

QIcon paletteIcon(const QString& key)
{
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    // Without this check an unknown key would be cached as an icon for a path the table does not
    // list.
    if (!paletteIconKeys().contains(key)) return {};
    return *cache.insert(key, QIcon(artworkFile("palette", key)));
}

QStringList paletteIconKeys()
{
    // Every tool of the table has a picture; the palette's spacer has none.
    QStringList keys;
    for (const ToolInfo& tool : toolTable())
        if (*tool.key) keys << QString::fromLatin1(tool.key);
    return keys;
}

QIcon swapColorsIcon()
{
    // The path below does not come from artworkFile, so the resource has to be registered here,
    // before the static icon is built.
    initArtworkResource();
    static const QIcon icon(QStringLiteral(":/artwork/swapcolors.svg"));
    return icon;
}

QImage colorPalettePicture()
{
    static const QImage cached = [] {
        constexpr int kWidth = 117, kHeight = 58, kColumns = 14, kRows = 2;
        // Column 0 and 1 hold the neutrals; the rest walk the hue circle in 30° steps, dark on
        // the top row and bright below, as painters expect.
        const QRgb greys[kRows][2] = {{qRgb(0, 0, 0), qRgb(128, 128, 128)},
                                      {qRgb(255, 255, 255), qRgb(192, 192, 192)}};
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(qRgb(64, 64, 64)); // the grid lines
        for (int row = 0; row < kRows; ++row) {
            // Multiplying before dividing spreads the remainder over the cells and lets neighbours
            // share one grid line. The rows fill y 1 to 27 and 29 to 56, leaving lines at 0, 28
            // and 57; the first column fills x 1 to 7 and the last 108 to 115.
            const int y0 = row * (kHeight - 1) / kRows + 1;
            const int y1 = (row + 1) * (kHeight - 1) / kRows; // exclusive: next grid line
            for (int col = 0; col < kColumns; ++col) {
                const int x0 = col * (kWidth - 1) / kColumns + 1;
                const int x1 = (col + 1) * (kWidth - 1) / kColumns;
                QRgb rgb;
                if (col < 2) {
                    rgb = greys[row][col];
                } else {
                    // Column 2 is hue 0 (red) and column 13 is hue 330, so the circle does not
                    // repeat itself.
                    const QColor hue = QColor::fromHsv((col - 2) * 30, 255, row == 0 ? 128 : 255);
                    rgb = hue.rgb();
                }
                for (int y = y0; y < y1; ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    std::fill(line + x0, line + x1, rgb);
                }
            }
        }
        return image;
    }();
    return cached;
}

QStringList pointerKeys()
{
    QStringList keys;
    for (const PointerEntry& entry : kPointers)
        keys << QString::fromLatin1(entry.key);
    return keys;
}

QPixmap pointerPixmap(const QString& key, qreal scale)
{
    static QHash<QString, QPixmap> cache;
    if (!findPointer(key)) return {};
    const int side = pointerSide(scale);
    // Keyed by the final side and not by the scale, so scales that round to the same size share a
    // picture: 0.5 and 1 both give "text@32".
    const QString cacheKey = key + QLatin1Char('@') + QString::number(side);
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd()) return *it;
    return *cache.insert(cacheKey, renderPointer(key, side));
}

QPoint pointerHotSpot(const QString& key, qreal scale)
{
    const PointerEntry* entry = findPointer(key);
    if (!entry) return {};
    // The pixel that holds the centre of the 32-pixel picture's hot spot pixel.
    const qreal factor = qreal(pointerSide(scale)) / kPointerSide;
    // For "text" at (16, 16), scale 2 gives floor(16.5 × 2) = 33 on both axes, while scale 1 keeps
    // 16.
    return QPoint(qFloor((entry->hotSpot.x() + 0.5) * factor),
                  qFloor((entry->hotSpot.y() + 0.5) * factor));
}

QCursor pointerCursor(const QString& key)
{
    static QHash<QString, QCursor> cache;
    if (!findPointer(key)) return QCursor(Qt::ArrowCursor);
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The side is part of the key, so a changed device pixel ratio gets a cursor of the new size
    // and not the cached one.
    const QString cacheKey = key + QLatin1Char('@') + QString::number(pointerSide(scale));
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd()) return *it;
    const QPoint hot = pointerHotSpot(key, scale);
    return *cache.insert(cacheKey, QCursor(pointerPixmap(key, scale), hot.x(), hot.y()));
}

} // namespace morvane
