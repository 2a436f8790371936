#pragma once
// Where the shared test pictures live, and reading a whole file.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace morvane::test
{

// The public picture suites beside the project; tests skip themselves when it is absent.
inline const QString kCorpora = QStringLiteral(MORVANE_CORPORA);

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace morvane::test
