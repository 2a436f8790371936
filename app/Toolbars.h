#pragma once
// The command toolbar (tbHorz) and the tool palette (tbVert): their buttons, in order, and the
// visibility rule of the command toolbar. Buttons are QActions named by their keys.

#include <QString>
#include <QVector>

class QAction;
class QToolBar;
class QWidget;

namespace morvane
{

struct CommandButtonInfo {
    const char* key; // empty for a separator
    const char* tag; // "all", "form", "rect", "formcb", "allcb"
    const char* tooltip;
    bool group; // stays pressed until its handler releases it
};

struct PaletteButtonInfo {
    const char* key; // empty for the inert button
    const char* tooltip;
};

const QVector<CommandButtonInfo>& commandButtons();
const QVector<PaletteButtonInfo>& paletteButtons();

QToolBar* createCommandToolbar(QWidget* parent);
QToolBar* createToolPalette(QWidget* parent);

// The button at a 1-based position, and the position of the button with a key (0 when absent).
QAction* buttonAt(QToolBar* toolbar, int position);
QAction* buttonByKey(QToolBar* toolbar, const QString& key);
int buttonPosition(QToolBar* toolbar, const QString& key);
QString buttonKey(const QAction* button);
QString buttonTag(const QAction* button);

// Shows and hides the command buttons by their tags. With no image window active it also
// records the positions of "pastenew", "undo" and "redo"; with one active, only "pastenew".
void applyCommandVisibility(QToolBar* toolbar, bool imageActive, bool selectionVisible,
                            bool clipboardBitmap);
// The state after the last window went: every button visible exactly when its tag is "all".
void showOnlyAllTagged(QToolBar* toolbar);

} // namespace morvane
