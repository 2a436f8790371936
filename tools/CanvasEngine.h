#pragma once
// The pointer engine of one image window's canvas: turns presses, moves and releases on picImage
// into painting, keeps the status bar, the colour readout and the pointer picture current, and
// scrolls the view when the pointer reaches its edge. The tools' pixel work lives in plain
// functions (tools/SimplePaints.h, tools/ShapeDrawing.h) and the line, shape and single-press
// tools' handlers in tools/ShapeTools.h and tools/PressTools.h; this class only decides who
// gets each event.

#include "image/Color.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace morvane
{

class DrawingSurface;
class frmImage;

// Per-window pointer state.
struct PointerState {
    Rgb24 DrawColor = 0; // colour of the current press: fore for the left button, else back
    double StartX = 0;   // press point of the current drag; freehand tools follow the pointer
    double StartY = 0;
    double MoveOffsetX = 0; // press point relative to a moved selection's frame
    double MoveOffsetY = 0;
    double AnchorX = 0; // corners of a selection being dragged out
    double AnchorY = 0;
    double CornerX = 0;
    double CornerY = 0;
};

// The settings the tools read from the main window at each event.
struct PaintSettings {
    double drawWidth = 4;
    double steps = 10;
    double pressure = 100;
    Rgb24 fore = 0;
    Rgb24 back = 0xFFFFFF;
    static PaintSettings current();
};

class CanvasEngine : public QObject
{
    Q_OBJECT
public:
    explicit CanvasEngine(frmImage* window);

    PointerState& state() { return state_; }

    // The move handler's error rule; true when the handler goes on with its next step. Error 380
    // is passed over; with a clone source set every error ends the move quietly; any other error
    // is reported and the tool state reset.
    bool moveFailed(int number, const QString& description);

public slots:
    // Buttons 1 left, 2 right, 4 middle; x and y in canvas pixels.
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);

private:
    void rememberDrawWidth();
    bool pressTakenBySelection(int button, int x, int y);
    void dispatchPress(int button, int x, int y);
    void showPointerInfo(int x, int y);
    void showStatus(int x, int y);
    void scrollAtEdges(int x, int y);
    bool followFloatingObjects(int x, int y);
    void dispatchMove(int x, int y);
    bool insideFrame(int x, int y) const;

    // Freehand tools (tools/FreehandTools.cpp).
    DrawingSurface& paintTarget();
    void brushPress(int x, int y);
    void brushMove(int x, int y);
    void erasePress(int x, int y);
    void eraseMove(int x, int y);
    void spray(int x, int y);
    void sprayPress(int x, int y);
    void sprayMove(int x, int y);
    void strokeRelease(bool& flag);
    void sprayRelease();

    frmImage* window_;
    PointerState state_;
};

} // namespace morvane
