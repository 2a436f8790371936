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

namespace
{

// The items of the menu that run toolbar commands, with the commands' keys.
QList<QPair<QAction*, QList<QKeySequence>>> commandItems(QMenu* menu)
{
    static const QHash<QString, QString> commandOfItem = {
        {"mnuNew", "new"}, {"mnuOpen", "open"}, {"mnuSave", "save"}, {"mnuSaveAs", "saveas"}};
    QList<QPair<QAction*, QList<QKeySequence>>> items;
    for (QAction* item : menu->actions()) {
        const QString command = commandOfItem.value(item->objectName());
        if (!command.isEmpty()) items.append({item, commandShortcuts(command)});
    }
    return items;
}

} // namespace

void showMenuShortcuts(const QList<QAction*>& menuBarActions)
{
    for (QAction* entry : menuBarActions) {
        QMenu* menu = entry->menu();
        if (!menu) continue;
        for (QAction* item : menu->actions())
            if (item->menu()) showMenuShortcuts({item});
        if (commandItems(menu).isEmpty()) continue;
        // The items carry the keys only while their menu is open, where the menu shows them: a
        // closed menu's items would otherwise compete with the buttons whenever the menu bar
        // holds the focus, and an ambiguous key runs nothing.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
            for (const auto& [item, keys] : commandItems(menu)) {
                item->setShortcutContext(Qt::WidgetShortcut);
                item->setShortcuts(keys);
            }
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (const auto& [item, keys] : commandItems(menu))
                item->setShortcuts({});
        });
    }
}

} // namespace morvane
