#pragma once
// Comparing pictures so that a failure says where: the first differing pixel with both values,
// both pictures saved to the test's output folder.

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QTest>

namespace morvane::test
{

// Empty when the pictures are the same size with the same opaque colours; otherwise what differs
// and where both pictures were saved (test-output/<test function>/<name>-actual.png and
// -expected.png under the folder the test runs in).
inline QString pictureDifference(const QImage& actual, const QImage& expected, const QString& name)
{
    QString what;
    if (actual.size() != expected.size()) {
        what = QString("%1: size %2 x %3, expected %4 x %5")
                   .arg(name)
                   .arg(actual.width())
                   .arg(actual.height())
                   .arg(expected.width())
                   .arg(expected.height());
    } else {
        for (int y = 0; y < actual.height() && what.isEmpty(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y) | 0xFF000000,
                           e = expected.pixel(x, y) | 0xFF000000;
                if (a == e) continue;
                what = QString("%1: first differing pixel (%2, %3) is #%4, expected #%5")
                           .arg(name)
                           .arg(x)
                           .arg(y)
                           .arg(a & 0xFFFFFF, 6, 16, QChar('0'))
                           .arg(e & 0xFFFFFF, 6, 16, QChar('0'));
                break;
            }
    }
    if (what.isEmpty()) return what;
    QDir out(QDir::current().filePath(QString("test-output/") +
                                      QString::fromLatin1(QTest::currentTestFunction())));
    out.mkpath(".");
    const QString stem = QString(name).replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    actual.save(out.filePath(stem + "-actual.png"));
    expected.save(out.filePath(stem + "-expected.png"));
    return what + "; both saved in " + out.path();
}

} // namespace morvane::test

// Fails the test with the first differing pixel when the pictures differ.
#define MORVANE_COMPARE_PICTURES(actual, expected, name)                                           \
    do {                                                                                           \
        const QString difference_ = morvane::test::pictureDifference(actual, expected, name);      \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                                  \
    } while (false)
