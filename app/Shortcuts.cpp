#include "app/Shortcuts.h"

#include "app/Toolbars.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QToolBar>

namespace morvane
{

QList<QKeySequence> commandShortcuts(const QString& key)
{
    static const QHash<QString, QList<QKeySequence>> keys = {
        {"new", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {"open", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {"save", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"saveas", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {"print", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {"undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {"redo",
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {"selectall", {QKeySequence(Qt::CTRL | Qt::Key_A)}},
    };
    return keys.value(key);
}

void addCommandShortcuts(QToolBar* tbHorz)
{
    for (QAction* button : tbHorz->actions()) {
        const QList<QKeySequence> shortcuts = commandShortcuts(buttonKey(button));
        if (shortcuts.isEmpty()) continue;
        button->setShortcuts(shortcuts);
        button->setToolTip(button->toolTip() + " (" +
                           shortcuts.first().toString(QKeySequence::NativeText) + ")");
    }
}

void showMenuShortcuts(const QList<QAction*>& menuBarActions)
{
    static const QHash<QString, QString> commandOfItem = {
        {"mnuNew", "new"}, {"mnuOpen", "open"}, {"mnuSave", "save"}, {"mnuSaveAs", "saveas"}};
    for (QAction* entry : menuBarActions) {
        QMenu* menu = entry->menu();
        if (!menu) continue;
        for (QAction* item : menu->actions()) {
            if (item->menu()) showMenuShortcuts({item});
            const QString command = commandOfItem.value(item->objectName());
            if (command.isEmpty()) continue;
            item->setShortcuts(commandShortcuts(command));
            // Active only inside the open menu, so the item never competes with its button.
            item->setShortcutContext(Qt::WidgetShortcut);
        }
    }
}

} // namespace morvane
