#pragma once
// The retouch brushes: Soften blurs a disc under the pointer, Clone stamps a square picked with
// the right button, Glitter scatters single pixels of the press colour. The kind is the retouch
// list's text at each event; "Brightness" and "Contrast" paint nothing. The pixel work is in
// SimplePaints and RetouchPixels.

#include "tools/RetouchPixels.h"
#include "tools/Tool.h"

#include <QRect>

namespace morvane
{

class DrawingSurface;

class RetouchTool : public Tool
{
public:
    explicit RetouchTool(const ToolContext& context) : Tool(context) {}

    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
    // The brush marker follows the pointer, a square for Clone, a circle otherwise.
    void hover(int x, int y) override;

private:
    DrawingSurface& canvas();
    // A clone source is picked and was picked in this window.
    bool sourceHere() const;
    void pickSource(int x, int y);
    void startStamping(int x, int y);
    void stampFollowing(int x, int y);
    // Paints the clip area at the destination square and commits; from then on the source is the
    // canvas's committed picture.
    void stamp();
    // Between stamps the clip area borrows the committed picture from the canvas instead of
    // holding it, so each commit copies only the stamped square; outside a stroke it holds the
    // picture again.
    void keepSourceInClip();
    void softenDab(int x, int y);

    GlitterRandom random_;
    bool sourceLent_ = false; // the clip area left its picture to the canvas for this stroke
};

} // namespace morvane
