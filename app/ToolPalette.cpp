// The tool palette: choosing a tool, its option controls, the selection outline and the canvas
// pointer picture.

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/ToolState.h"
#include "app/Toolbars.h"
#include "app/UpDown.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/frmImage.h"
#include "tools/Overlays.h"
#include "tools/ToolTable.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <exception>

namespace morvane
{

namespace
{

// The option controls the tool table gives a tool, shown as it is chosen.
void showOptions(ColorPanel* p, const ToolInfo& tool)
{
    if (tool.pressureText) p->txtP->setText(tool.pressureText);
    if (tool.options & StepsOption)
        for (QWidget* w : std::initializer_list<QWidget*>{p->Text1, p->txtS, p->UpDownS})
            w->show();
    if (tool.options & PressureOption)
        for (QWidget* w : std::initializer_list<QWidget*>{p->Text2, p->txtP, p->UpDownP})
            w->show();
    if (tool.options & RetouchKindOption) p->cboRetouch->show();
}

void chooseTool(Form1* main, frmImage* active, const QString& key)
{
    ResetToolState();
    vars().ToolState.ActiveTool = key;
    const ToolInfo* tool = toolInfo(key);
    if (tool) showOptions(main->Picture1, *tool);
    active->setPointer();
    if (tool && tool->stopsOutline) {
        active->Timer1->stop();
        active->shRect->setVisible(false);
    }
}

} // namespace

void Form1::tbVertButtonClick(QAction* button)
{
    frmImage* active = activeImage();
    if (!active) {
        MsgBox("Open New or Existing File First");
        button->setChecked(false);
        return;
    }
    if (!vars().OptionsDone) {
        button->setChecked(false);
        return;
    }
    try {
        chooseTool(this, active, buttonKey(button));
        button->setChecked(true); // pressing the chosen tool again keeps it chosen
    } catch (const std::exception&) {
        // Whatever already ran stays done; the button springs back without a word.
        button->setChecked(false);
    }
}

// The palette's retouch button is pressed by its place, as the Effects menu always did.
void Form1::chooseRetouch(const QString& kind)
{
    const int retouchButton = palettePlace("retouch");
    frmImage* active = activeImage();
    if (!active) return;
    ResetToolState();
    vars().ToolState.ActiveTool = "retouch";
    active->setPointer();
    if (QAction* button = buttonAt(tbVert, retouchButton)) button->setChecked(true);
    ColorPanel* p = Picture1;
    p->cboRetouch->setCurrentIndex(p->cboRetouch->findText(kind));
    p->cboRetouch->show();
    if (kind == "Soften") {
        for (QWidget* w : std::initializer_list<QWidget*>{p->Text1, p->Text2, p->txtS, p->UpDownS,
                                                          p->txtP, p->UpDownP})
            w->show();
    } else {
        active->shCircle->setVisible(true);
    }
}

} // namespace morvane
