#pragma once
// Comparing pictures so that a failure says where: the first differing pixel with both values,
// both pictures saved to the test's output folder. Every picture comparison of the tests goes
// through MORVANE_COMPARE_PICTURES, with the rule that says what "the same" means for it.

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <cstring>

namespace morvane::test
{

enum class PictureRule {
    // Same size and the same colours, alpha ignored (QImage::pixel() with the top byte set).
    Opaque,
    // Same size and the same QImage::pixel() everywhere (alpha included where the format has it).
    Pixels,
    // Same size, both 32-bit, every word the same, the spare byte of RGB32 included: QImage's
    // own operator== ignores it, and a lost or stray byte there is a real fault.
    Words,
    // Same size and format, every byte of each row's pixels the same.
    Bytes,
    // Same size, word for word once both are converted to RGB32 (a kept step may come back
    // in another 32-bit format).
    Rgb32Words,
    // QImage's operator==: same size, format and colour space; RGB32's spare byte ignored.
    Equal,
    // What QCOMPARE does with two QImages: Equal, and the same device pixel ratio.
    Compare,
};

namespace detail
{

inline QString hexWord(quint32 v, int digits = 8)
{
    return "#" + QString::number(v, 16).rightJustified(digits, '0');
}

inline QString sizeText(const QImage& img)
{
    return img.isNull() ? QString("null") : QString("%1 x %2").arg(img.width()).arg(img.height());
}

inline QString at(int x, int y, const QString& actual, const QString& expected)
{
    return QString("first differing pixel (%1, %2) is %3, expected %4")
        .arg(x)
        .arg(y)
        .arg(actual, expected);
}

// The raw bytes of pixel x of a row, as hex.
inline QString pixelBytes(const uchar* row, int x, int bytes)
{
    QString out = "0x";
    for (int i = 0; i < bytes; ++i)
        out += QString::number(row[size_t(x) * bytes + i], 16).rightJustified(2, '0');
    return out;
}

inline QString firstOpaqueDifference(const QImage& a, const QImage& e)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y) | 0xFF000000, pe = e.pixel(x, y) | 0xFF000000;
            if (pa != pe) return at(x, y, hexWord(pa & 0xFFFFFF, 6), hexWord(pe & 0xFFFFFF, 6));
        }
    return {};
}

inline QString firstPixelDifference(const QImage& a, const QImage& e)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return at(x, y, hexWord(a.pixel(x, y)), hexWord(e.pixel(x, y)));
    return {};
}

// First word that differs; `mask` chooses the bits compared.
inline QString firstWordDifference(const QImage& a, const QImage& e, quint32 mask = 0xFFFFFFFF)
{
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* re = reinterpret_cast<const quint32*>(e.constScanLine(y));
        if (mask == 0xFFFFFFFF && std::memcmp(ra, re, size_t(a.width()) * 4) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if ((ra[x] & mask) != (re[x] & mask))
                return at(x, y, hexWord(ra[x] & mask), hexWord(re[x] & mask));
    }
    return {};
}

// First pixel whose bytes differ, over width * (depth / 8) bytes a row.
inline QString firstByteDifference(const QImage& a, const QImage& e)
{
    const int bytes = a.depth() / 8;
    const size_t rowBytes = size_t(a.width()) * size_t(bytes);
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* re = e.constScanLine(y);
        if (std::memcmp(ra, re, rowBytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if (std::memcmp(ra + size_t(x) * bytes, re + size_t(x) * bytes, size_t(bytes)) != 0)
                return at(x, y, pixelBytes(ra, x, bytes), pixelBytes(re, x, bytes));
    }
    return {};
}

// Where two pictures of the same size and format differ as QImage's operator== sees them.
inline QString firstEqualDifference(const QImage& a, const QImage& e)
{
    if (a.format() == QImage::Format_RGB32) return firstWordDifference(a, e, 0x00FFFFFF);
    if (a.format() >= QImage::Format_ARGB32) return firstByteDifference(a, e);
    return firstPixelDifference(a, e);
}

inline QString formatText(const QImage& img)
{
    return QString::number(int(img.format()));
}

// Empty when the pictures are the same by `rule`, otherwise what differs first.
inline QString difference(const QImage& a, const QImage& e, PictureRule rule)
{
    const QString sizes = QString("size %1, expected %2").arg(sizeText(a), sizeText(e));
    const QString formats = QString("format %1, expected %2").arg(formatText(a), formatText(e));
    switch (rule) {
    case PictureRule::Opaque:
        if (a.size() != e.size()) return sizes;
        return firstOpaqueDifference(a, e);
    case PictureRule::Pixels:
        if (a.size() != e.size()) return sizes;
        return firstPixelDifference(a, e);
    case PictureRule::Words:
        if (a.size() != e.size()) return sizes;
        if (a.depth() != 32 || e.depth() != 32)
            return QString("depth %1, expected %2, both must be 32").arg(a.depth()).arg(e.depth());
        return firstWordDifference(a, e);
    case PictureRule::Bytes:
        if (a.size() != e.size()) return sizes;
        if (a.format() != e.format()) return formats;
        return firstByteDifference(a, e);
    case PictureRule::Rgb32Words:
        if (a.size() != e.size()) return sizes;
        return firstWordDifference(a.convertToFormat(QImage::Format_RGB32),
                                   e.convertToFormat(QImage::Format_RGB32));
    case PictureRule::Compare:
        if (a.isNull() != e.isNull()) return sizes;
        if (a.isNull()) return {};
        if (!qFuzzyCompare(a.devicePixelRatio(), e.devicePixelRatio()))
            return QString("device pixel ratio %1, expected %2")
                .arg(a.devicePixelRatio())
                .arg(e.devicePixelRatio());
        [[fallthrough]];
    case PictureRule::Equal: {
        if (a == e) return {};
        if (a.size() != e.size()) return sizes;
        if (a.format() != e.format()) return formats;
        const QString where = firstEqualDifference(a, e);
        return where.isEmpty() ? QString("colour spaces differ") : where;
    }
    }
    return {};
}

// The folder a failing comparison saves into: test-output/<function>[/<data row>] under the
// folder the test runs in.
inline QDir outputFolder()
{
    QString path = QString("test-output/") + QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag())
        path += "/" + QString::fromUtf8(tag).replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    QDir out(QDir::current().filePath(path));
    out.mkpath(".");
    return out;
}

inline QString stemOf(const QString& name)
{
    return QString(name).replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_").left(80);
}

} // namespace detail

// Whether the pictures are the same by `rule`, for a test that looks for one among several.
inline bool samePictures(const QImage& a, const QImage& b, PictureRule rule)
{
    return detail::difference(a, b, rule).isEmpty();
}

// The name a comparison goes by in its message: the expression, after the test's own label.
inline QString pictureLabel(const char* expression)
{
    return QString::fromUtf8(expression);
}

inline QString pictureLabel(const char* expression, const QString& label)
{
    return label + " (" + QString::fromUtf8(expression) + ")";
}

// Empty when the pictures are the same by `rule`; otherwise "<name>: <what differs>" and where
// both pictures were saved (<name>-actual.png and <name>-expected.png).
inline QString pictureDifference(const QImage& actual, const QImage& expected, PictureRule rule,
                                 const QString& name)
{
    const QString what = detail::difference(actual, expected, rule);
    if (what.isEmpty()) return what;
    const QDir out = detail::outputFolder();
    const QString stem = detail::stemOf(name);
    actual.save(out.filePath(stem + "-actual.png"));
    expected.save(out.filePath(stem + "-expected.png"));
    return name + ": " + what + "; both saved in " + out.path();
}

// Empty when the pictures differ by `rule`; otherwise says so and saves the picture.
inline QString pictureSameness(const QImage& actual, const QImage& other, PictureRule rule,
                               const QString& name)
{
    if (!detail::difference(actual, other, rule).isEmpty()) return {};
    const QDir out = detail::outputFolder();
    actual.save(out.filePath(detail::stemOf(name) + "-actual.png"));
    return QString("%1: the same as the picture it must differ from (%2); saved in %3")
        .arg(name, detail::sizeText(actual), out.path());
}

} // namespace morvane::test

// Fails the test with the first differing pixel when the pictures differ by `rule` (a
// PictureRule name). An optional last argument names the comparison in the message; by default
// it is the expression of the actual picture.
#define MORVANE_COMPARE_PICTURES(actual, expected, rule, ...)                                      \
    do {                                                                                           \
        const QString difference_ = morvane::test::pictureDifference(                              \
            actual, expected, morvane::test::PictureRule::rule,                                    \
            morvane::test::pictureLabel(#actual __VA_OPT__(, __VA_ARGS__)));                       \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                                  \
    } while (false)

// Fails the test when the pictures are the same by `rule`.
#define MORVANE_PICTURES_DIFFER(actual, other, rule, ...)                                          \
    do {                                                                                           \
        const QString sameness_ = morvane::test::pictureSameness(                                  \
            actual, other, morvane::test::PictureRule::rule,                                       \
            morvane::test::pictureLabel(#actual __VA_OPT__(, __VA_ARGS__)));                       \
        QVERIFY2(sameness_.isEmpty(), qPrintable(sameness_));                                      \
    } while (false)
