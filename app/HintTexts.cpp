/*
 * Ties hint texts to the main window's controls through one event filter. The constructor maps
 * each control, in most calls with the widgets inside it, to a hint; on a mouse move eventFilter
 * finds the control in that map, and show applies its hint to the status bar, the colour readout
 * and the retouch outlines. The controls must exist before the constructor runs, because it walks
 * the widgets present at that moment. Colours reach the readout through the shared
 * ColorUnderPointer, which is set just before ShowColor.
 */
#include "app/HintTexts.h"

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/UpDown.h"
#include "common/Artwork.h"
#include "common/Variables.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/Overlays.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace morvane
{

HintTexts::HintTexts(Form1* main) : QObject(main), main_(main)
{
    setObjectName("hintTexts");
    ColorPanel* p = main->Picture1;
    watch(p->mseColor, {"Set Mouse Color.", Readout::Palette});
    watch(p->mseFore, {"Color produced by Left Button.", Readout::Fore});
    watch(p->mseBack, {"Color produced by Right Button.", Readout::Back});
    watch(p->Command1, {"Shows Color wheel to select color.", Readout::Cleared});
    // With no readout named, the hint stays Unchanged, so the last colour shown remains while the
    // pointer is here.
    watch(p->Command2, {"Switch Left Button and Right Button Colors."});
    watch(p->FrColor, {"Color under mouse pointer.", Readout::Cleared});
    watch(p->PicDrawWidth, {"Graphical representation of draw width."});
    watch(p->txtDrawWidth, {"Draw width size in pixels."});
    watch(p->UpDown1, {"Up/Down for Draw width size in pixels."});
    watch(p->cmdJump, {"Works like 'Jump' on TV remote control. Jumps between last two settings."});
    watch(p->txtS, {"Steps for use in applicable tools."});
    watch(p->txtP, {"Pressure for use in applicable tools."});
    // The document area's background only: image windows inside it have their own pointers.
    watch(main->mdiArea()->viewport(), {"", Readout::Cleared, true}, true);
    watch(main->tbHorz, {"", Readout::Cleared, true});
    watch(main->tbVert, {"", Readout::Unchanged, true});
    // An empty text still counts as a hint: it blanks panel 1, so the text of the control left
    // before does not linger.
    watch(main->StatusBar1, {""});
}

void HintTexts::watch(QWidget* w, const Hint& hint, bool alone)
{
    // The widgets at any depth below w share its hint, so a move over a button finds the toolbar's
    // entry. A widget covered by two calls keeps the later hint, since insert replaces the entry.
    QList<QWidget*> controls{w};
    if (!alone) controls += w->findChildren<QWidget*>();
    for (QWidget* c : controls) {
        // Without tracking, Qt sends moves only while a mouse button is held.
        c->setMouseTracking(true);
        c->installEventFilter(this);
        hints_.insert(c, hint);
    }
}

bool HintTexts::eventFilter(QObject* watched, QEvent* event)
{
    // The main window's teardown still sends events: hints are for a living window only.
    if (event->type() == QEvent::MouseMove && Form1::instance() == main_) {
        auto it = hints_.constFind(watched);
        // The cast holds because watch puts only widgets into the map.
        if (it != hints_.constEnd()) show(static_cast<QWidget*>(watched), *it, event);
    }
    // The base class returns false, so the control still receives the move itself.
    return QObject::eventFilter(watched, event);
}

void HintTexts::show(QWidget* control, const Hint& hint, QEvent* event)
{
    // The position is relative to the watched control, which childAt and the palette lookup below
    // rely on.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // A move passed up from a window inside the document area is not over its background.
    if (control == main_->mdiArea()->viewport() && control->childAt(at)) return;
    ColorPanel* p = main_->Picture1;
    Variables& v = vars();
    switch (hint.readout) {
    case Readout::Unchanged:
        break;
    case Readout::Cleared:
        main_->ClearColor();
        break;
    case Readout::Fore:
        v.ColorUnderPointer = p->mseFore->backColor();
        main_->ShowColor();
        break;
    case Readout::Back:
        v.ColorUnderPointer = p->mseBack->backColor();
        main_->ShowColor();
        break;
    case Readout::Palette:
        p->mseColor->setCustomCursor(pointerCursor("dropper"));
        v.ColorUnderPointer = p->mseColor->surface().Point(at.x(), at.y());
        main_->ShowColor();
        break;
    }
    main_->setPanelText(1, hint.text);
    if (hint.hideOutlines)
        if (frmImage* active = main_->activeImage()) {
            active->shCircle->setVisible(false);
            active->shSquare->setVisible(false);
        }
}

} // namespace morvane
