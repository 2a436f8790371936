#pragma once
// The standard keyboard shortcuts of the command toolbar's buttons. The buttons carry them, so a
// key runs exactly what a click runs, and only while the button is shown and enabled; the
// tooltips and the menu items of the same commands show them.

#include <QKeySequence>
#include <QList>

class QAction;
class QToolBar;

namespace morvane
{

// The shortcuts of the command toolbar button with this key; empty for none.
QList<QKeySequence> commandShortcuts(const QString& key);

// Gives the command toolbar's buttons their shortcuts and adds the first to each tooltip:
// "Undo (Ctrl+Z)".
void addCommandShortcuts(QToolBar* tbHorz);

// Shows the shortcuts beside the menu items of the same commands (New, Open, Save, Save As), in
// these menus and their submenus, while the menu is open. The toolbar's buttons take the keys.
void showMenuShortcuts(const QList<QAction*>& menuBarActions);

} // namespace morvane
