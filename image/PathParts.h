#pragma once
// Parts of a file path as the file dialogs' remembered folders use them.

#include <QDir>
#include <QString>

namespace morvane
{

// The folder part of a path, up to and including its last separator.
inline QString folderOf(const QString& path)
{
    const qsizetype slash = qMax(path.lastIndexOf('/'), path.lastIndexOf(QDir::separator()));
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace morvane
