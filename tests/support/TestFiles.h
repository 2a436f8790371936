#pragma once
// Where the shared test pictures live, and reading a whole file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace morvane::test
{

// The public picture suites beside the project; tests skip themselves when it is absent.
inline const QString kCorpora = QStringLiteral(MORVANE_CORPORA);

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

} // namespace morvane::test
