/*
 * Returns the shared tool record and the active image window to the state with no tool chosen.
 * Without a main window or an active image the record in vars() is still cleared, and the widget
 * steps that need them are skipped.
 */
#include "app/ToolState.h"

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/Toolbars.h"
#include "app/UpDown.h"
#include "common/Variables.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/Overlays.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>

namespace morvane
{

void ResetToolState()
{
    Form1* main = Form1::instance();
    frmImage* active = main ? main->activeImage() : nullptr;
    if (active) active->picTemp->hide();

    ToolStateRecord& ts = vars().ToolState;
    ts.PasteFloating = false;
    ts.SelectionActive = false;
    // A chooser has to set ActiveTool after this call, as chooseTool and chooseRetouch do; a key
    // set before it would be lost here.
    ts.ActiveTool.clear();
    ts.CloneSourceSet = false;

    if (main) {
        for (const char* key : {"cut", "copy", "paste"})
            if (QAction* b = buttonByKey(main->tbHorz, key)) b->setVisible(false);
        ColorPanel* p = main->Picture1;
        for (QWidget* w : std::initializer_list<QWidget*>{p->Text1, p->Text2, p->txtS, p->UpDownS,
                                                          p->txtP, p->UpDownP, p->cboRetouch})
            w->hide();
    }
    if (active) {
        active->picImage->setAutoRedraw(true);
        active->picImage->setAutoSize(false);
        active->shRed->setVisible(false);
    }
}

} // namespace morvane
