#pragma once
// The pictures opened or saved last, kept between runs in the user's settings, and the
// "Recent &Files" submenu of each File menu that offers them again.

#include <QObject>
#include <QStringList>

class QMenu;

namespace morvane
{

class RecentFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxFiles = 8;
    static RecentFiles& instance();

    // Newest first, at most kMaxFiles full paths.
    QStringList files() const;
    // Puts the file first, dropping an older entry of the same path and the ninth.
    void add(const QString& path);
    void remove(const QString& path);

signals:
    void changed();
};

// A picture was opened from, or saved to, this file.
void noteRecentFile(const QString& path);

// Inserts a "Recent &Files" submenu above the separator before the menu's "E&xit" (at its end
// when there is none). Each entry opens its file through Open's steps; a file that is gone is
// reported as "53 - File not found" and leaves the list.
QMenu* addRecentFilesMenu(QMenu* fileMenu);

} // namespace morvane
