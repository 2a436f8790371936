#pragma once
// The image window as its canvas tools see it: each request goes to the window's own member of
// the same name or to the overlays it owns; the picture, its buffers, its state and its clip area
// are asked of the window's document, which the window would only pass them on to.

#include "tools/ToolEnvironment.h"

namespace morvane
{

class frmImage;

class ImageToolEnvironment : public ToolEnvironment
{
public:
    explicit ImageToolEnvironment(frmImage& window) : window_(window) {}

    ToolStateRecord& toolState() override;

    DrawingSurface& canvas() override;
    void setDirty() override;
    void UpdateUndo() override;
    void repaintCanvas() override;
    QString fileSizeText() const override;

    DrawingSurface& trueSizePicture() override;
    bool isMagnified() const override;
    double magnifyFactor() const override;
    void setMagnifiedState(bool magnified, double factor) override;
    void FitToImage() override;
    bool canHoldPicture(long long width, long long height) override;
    void sayTooLarge(long long width, long long height) override;

    bool selectionVisible() const override;
    QRect selectionFrame() const override;
    void showSelectionFrame(const QRect& frame) override;
    void hideSelectionFrame() override;
    ClipArea& picClip() override;
    void takeClipFromCanvas() override;
    bool floatSelection() const override;
    FloatingPicture& floating() override;
    void mnuDelete() override;
    void setHorzButtons() override;
    void showSelectionMenu() override;
    bool setupSelect() override;
    void finishSelect() override;
    DrawingSurface& selectionBuffer() override;
    QPoint bufferOrigin() const override;

    OverlayShape& shRect() override;
    OverlayShape& shCircle() override;
    OverlayShape& shSquare() override;
    OverlayShape& shRed() override;
    OverlayShape& Shape1() override;
    OverlayLine& Line1() override;

    void setCanvasPointer(const QString& key) override;
    void scrollAtEdges(QPoint at, bool rightEdge) override;
    void showBusy(bool busy) override;

    bool letEventsRun(Events which) override;
    void reportError(const QString& message) override;
    TextAnswer askForText(Rgb24 color) override;

private:
    frmImage& window_;
};

} // namespace morvane
