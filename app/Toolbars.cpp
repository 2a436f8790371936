/*
 * Builds the command toolbar and the tool palette from two static tables, then finds, names, shows
 * and hides their buttons. Each button is a QAction carrying its key, and on the command toolbar
 * its tag, as dynamic properties; lookups and the visibility rule read those properties, not the
 * tables. Positions are 1-based and count separators and the inert button. applyCommandVisibility
 * stores some of them in vars(), so they hold only while the order of the actions stays the same.
 * An accessibility factory, installed before the first button is made, presents the buttons to
 * screen readers.
 */
#include "app/Toolbars.h"

#include "common/Artwork.h"
#include "common/Variables.h"
#include "tools/ToolTable.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QToolBar>
#include <QToolButton>

namespace morvane
{

namespace
{

// A toolbar button as screen readers should hear it: a button, whether or not it stays pressed.
// Qt reports a checkable tool button as a check box, which a command or a tool is not.
class ToolbarButtonAccessible : public QAccessibleWidget
{
public:
    explicit ToolbarButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        // QAccessibleWidget knows nothing of a button's checked or pressed state, so these flags
        // are read from the widget at each query.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        QStringList keys;
        // The toolbar makes the action its button's default action, so shortcuts set on the action
        // later are found here. Action names other than press get an empty list.
        if (name == pressAction() && button()->defaultAction())
            for (const QKeySequence& k : button()->defaultAction()->shortcuts())
                keys << k.toString(QKeySequence::NativeText);
        return keys;
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // click() takes the path of a mouse click: it toggles a checkable button and triggers its
        // action.
        if (button()->isEnabled()) button()->click();
    }

private:
    // The cast holds because the constructor accepts nothing but a QToolButton.
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

// The buttons of the command toolbar and the tool palette, known by their toolbar from the
// moment they are made, before a screen reader may ask for them.
QAccessibleInterface* toolbarButtonAccessible(const QString& className, QObject* object)
{
    // A null result leaves the object to Qt's other accessibility factories.
    if (className != QLatin1String("QToolButton")) return nullptr;
    const QObject* toolbar = object->parent();
    if (!qobject_cast<const QToolBar*>(toolbar) ||
        (toolbar->objectName() != "tbHorz" && toolbar->objectName() != "tbVert"))
        return nullptr;
    return new ToolbarButtonAccessible(static_cast<QToolButton*>(object));
}

void reportButtonsAsButtons()
{
    // The initialiser of the static runs once, so both toolbars can call this and the factory is
    // still installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(toolbarButtonAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// Each button is named by its tooltip, the only words it shows (without the keys the command
// toolbar's tooltips add, which a screen reader hears as the button's key binding).
void nameButton(QToolBar* toolbar, QAction* button, const char* tooltip)
{
    button->setToolTip(tooltip);
    // The button widget exists only once the action is on the toolbar, so addAction has to come
    // first.
    toolbar->widgetForAction(button)->setAccessibleName(tooltip);
}

} // namespace

const QVector<CommandButtonInfo>& commandButtons()
{
    // The row order is the toolbar order, and separators take a position too: "undo" is the ninth
    // row, so buttonPosition gives 9 for it.
    static const QVector<CommandButtonInfo> buttons = {
        {"new", "all", "New File", true},
        {"open", "all", "Open File", true},
        {"save", "form", "Save File", true},
        {"saveas", "form", "Save As", true},
        {"", "all", "", false},
        {"browse", "all", "Browse Directory", true},
        {"print", "form", "Print Preview", true},
        {"", "all", "", false},
        {"undo", "all", "Undo", true},
        {"redo", "all", "Redo", true},
        {"", "all", "", false},
        {"cut", "rect", "Cut", true},
        {"copy", "rect", "Copy", true},
        {"paste", "formcb", "Paste in Active Image", true},
        {"pastenew", "all", "Paste in New Image", true},
        {"", "all", "", false},
        {"canvas", "form", "Resize Canvas", true},
        {"crop", "rect", "Crop Image to Selection", true},
        {"selectall", "form", "Select All", false},
        {"selectnone", "form", "Select None", false},
    };
    return buttons;
}

const QVector<PaletteButtonInfo>& paletteButtons()
{
    static const QVector<PaletteButtonInfo> buttons = [] {
        QVector<PaletteButtonInfo> all;
        for (const ToolInfo& tool : toolTable())
            all.push_back({tool.key, tool.tooltip});
        return all;
    }();
    return buttons;
}

QToolBar* createCommandToolbar(QWidget* parent)
{
    reportButtonsAsButtons();
    auto* tb = new QToolBar(parent);
    // Set before any button is added, because toolbarButtonAccessible recognises the buttons by
    // their toolbar's name.
    tb->setObjectName("tbHorz");
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(24, 24));
    for (const CommandButtonInfo& b : commandButtons()) {
        QAction* a = nullptr;
        if (*b.key == 0) {
            a = tb->addSeparator();
        } else {
            // "pastenew" shares the paste picture.
            const QString picture = QString(b.key) == "pastenew" ? "paste" : b.key;
            a = tb->addAction(commandIcon(picture), QString());
            a->setObjectName(b.key);
            nameButton(tb, a, b.tooltip);
            a->setCheckable(b.group);
        }
        // Separators get both properties as well: the tag "all" keeps them visible under either
        // visibility function, and the empty key keeps them out of key lookups.
        a->setProperty("key", QString(b.key));
        a->setProperty("tag", QString(b.tag));
    }
    // The lookups are dereferenced directly, so commandButtons() must keep both keys. Being
    // disabled is separate from being visible: the tag "all" still shows these two.
    buttonByKey(tb, "undo")->setEnabled(false);
    buttonByKey(tb, "redo")->setEnabled(false);
    return tb;
}

QToolBar* createToolPalette(QWidget* parent)
{
    reportButtonsAsButtons();
    auto* tb = new QToolBar(parent);
    tb->setObjectName("tbVert");
    tb->setOrientation(Qt::Vertical);
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(24, 24));
    auto* group = new QActionGroup(tb);
    // At most one tool is pressed, and none may be. A click on the pressed tool therefore releases
    // it, which is why tbVertButtonClick checks it again.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const PaletteButtonInfo& b : paletteButtons()) {
        QAction* a = tb->addAction(*b.key ? paletteIcon(b.key) : QIcon(), QString());
        a->setProperty("key", QString(b.key));
        // The inert button stays out of the group but still takes up a position, so the tools
        // after it count it.
        if (*b.key == 0) {
            a->setObjectName("inert");
            a->setEnabled(false); // a spacer button that can never be pressed
            continue;
        }
        a->setObjectName(b.key);
        nameButton(tb, a, b.tooltip);
        a->setCheckable(true);
        group->addAction(a);
    }
    return tb;
}

QAction* buttonAt(QToolBar* toolbar, int position)
{
    const auto actions = toolbar->actions();
    // Position 0, which buttonPosition returns for an absent key, gives null here; buttonByKey
    // relies on that.
    return position >= 1 && position <= actions.size() ? actions.at(position - 1) : nullptr;
}

int buttonPosition(QToolBar* toolbar, const QString& key)
{
    const auto actions = toolbar->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (!key.isEmpty() && buttonKey(actions.at(i)) == key) return i + 1;
    return 0;
}

QAction* buttonByKey(QToolBar* toolbar, const QString& key)
{
    return buttonAt(toolbar, buttonPosition(toolbar, key));
}

QString buttonKey(const QAction* button)
{
    return button->property("key").toString();
}
QString buttonTag(const QAction* button)
{
    return button->property("tag").toString();
}

void applyCommandVisibility(QToolBar* toolbar, bool imageActive, bool selectionVisible,
                            bool clipboardBitmap)
{
    Variables& v = vars();
    const auto actions = toolbar->actions();
    for (int p = 1; p <= actions.size(); ++p) {
        QAction* b = actions.at(p - 1);
        const QString key = buttonKey(b);
        const QString tag = buttonTag(b);
        if (key == "pastenew") v.HorzButtonKey = p;
        if (!imageActive) {
            if (key == "undo") v.UndoButtonKey = p;
            if (key == "redo") v.RedoButtonKey = p;
            b->setVisible(tag == "all");
            continue;
        }
        // The tag gives a first answer and the next two lines correct it. "paste", tagged
        // "formcb", is hidden here and shown again only with a bitmap on the clipboard; "cut",
        // tagged "rect", follows the selection.
        b->setVisible(tag == "form" || tag == "all");
        if (tag == "rect") b->setVisible(selectionVisible);
        if ((tag == "formcb" || tag == "allcb") && clipboardBitmap) b->setVisible(true);
    }
    // This must follow the loop, which records the position and shows "pastenew" for its tag
    // "all". The clipboard then has the last word, with or without an active image.
    if (QAction* pasteNew = buttonAt(toolbar, v.HorzButtonKey.toInt()))
        pasteNew->setVisible(clipboardBitmap);
}

void showOnlyAllTagged(QToolBar* toolbar)
{
    // The clipboard is not consulted, so "pastenew" stays visible here even when it holds no
    // bitmap.
    for (QAction* b : toolbar->actions())
        b->setVisible(buttonTag(b) == "all");
}

} // namespace morvane
