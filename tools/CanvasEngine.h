#pragma once
// The pointer engine of one image window's canvas: turns presses, moves and releases on picImage
// into painting, reports the pointer's place and colour for the status bar and the colour
// readout, keeps the pointer picture current, and scrolls the view when the pointer reaches its
// edge. The tools are classes behind tools/Tool.h, made from the tool table; this class only
// decides who gets each event: the active tool gets the press, the tool whose press started a
// drag gets its moves and release. It sees its window only through a ToolEnvironment.

#include "base/Color.h"
#include "tools/PaintSettings.h"
#include "tools/PointerState.h"
#include "tools/Tool.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>

namespace morvane
{

class CanvasEngine : public QObject, private ToolSink
{
    Q_OBJECT
public:
    // The environment must outlive the engine.
    CanvasEngine(ToolEnvironment& environment, QObject* parent = nullptr);
    ~CanvasEngine() override;

    PointerState& state() { return state_; }
    const PaintSettings& paintSettings() const { return settings_; }

    // The move handler's error rule; true when the handler goes on with its next step. Error 380
    // is passed over; with a clone source set every error ends the move quietly; any other error
    // is reported and the tool state reset.
    bool moveFailed(int number, const QString& description);

public slots:
    // Buttons 1 left, 2 right, 4 middle; x and y in canvas pixels.
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    // The colour panel's settings, whenever they change.
    void setPaintSettings(const morvane::PaintSettings& settings) { settings_ = settings; }

signals:
    // Status bar panel 1 to 3.
    void statusText(int panel, const QString& text);
    // The colour under the pointer (kNoColor off the picture).
    void pointerColor(morvane::Rgb24 color);
    // A colour picked for button 1 (the fore colour) or another (the back colour).
    void drawingColorPicked(int button, morvane::Rgb24 color);
    // The move handler met an error: the shared tool state goes back to no tool.
    void toolStateResetNeeded();
    // "Go to" remembers the width each press paints with.
    void drawWidthUsed(const QString& width);

private:
    void colorPicked(int button, Rgb24 color) override { emit drawingColorPicked(button, color); }
    // The tool for a key of the tool palette; nullptr for none.
    Tool* toolFor(const QString& key) const;
    Tool* activeTool() const;
    bool pressTakenBySelection(int button, int x, int y);
    // The selection's pop-up menu at the press that asked for it.
    void showSelectionMenu();
    void pressOn(Tool* tool, int button, int x, int y);
    // A moved selection or paste follows only the engine's own rules, never the tool dispatch.
    bool movesFloating() const;
    void showPointerInfo(int x, int y);
    void showStatus(int x, int y);
    void scrollAtEdges(int x, int y);
    ToolStateRecord& toolState() const { return env_.toolState(); }
    bool followFloatingObjects(int x, int y);
    bool insideFrame(int x, int y) const;
    // The drag's owner and its stroke flag come and go together.
    void startDrag(Tool* tool);
    Tool* endDrag();

    ToolEnvironment& env_;
    PointerState state_;
    PaintSettings settings_;
    ToolContext context_;
    std::map<QString, std::unique_ptr<Tool>> tools_;
    // A floating paste or an active selection takes the press before any tool.
    std::unique_ptr<Tool> pasteFloat_;
    std::unique_ptr<Tool> selectionMove_;
    Tool* dragTool_ = nullptr;
};

} // namespace morvane
