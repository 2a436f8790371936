#pragma once
// Plays the images of a GIF one after another onto one picture the size of its logical screen,
// as viewers show an animation: each image is drawn over what the images before it left, under
// their disposal methods (keep, restore to background, restore to the previous picture), its
// transparent pixels showing what lies below. Where nothing was ever drawn the picture is white,
// as the canvas shows a transparent picture.

#include "formats/GifFrames.h"

#include <QImage>
#include <QRect>

namespace morvane
{

class GifAnimation
{
public:
    explicit GifAnimation(const GifFrames& frames);

    int count() const { return m_frames.count(); }
    // How many images have been drawn so far.
    int drawn() const { return m_next; }

    // Draws the next image. 0 on success, else the classic error number: 481 for image data
    // that cannot be decoded, 7 when the screen is too large to hold. The picture keeps what
    // was drawn before a failure.
    int drawNext();

    // The screen after the last image drawn, Format_RGB32. The animation shares it until its
    // next drawing, so a caller may keep it without a copy of its own.
    QImage picture() const { return m_canvas; }

private:
    struct Placement {
        QRect rect;           // the image on the screen, before clipping
        int disposal = 0;     // 2 restores the background, 3 the previous picture; others keep
        int transparent = -1; // the colour index that shows what lies below, -1 for none
    };
    int prepareCanvas();
    void dispose();

    GifFrames m_frames;
    QImage m_canvas;
    int m_next = 0;
    Placement m_last;    // the image drawn last, whose disposal is still to come
    QImage m_beforeLast; // what its rectangle held before it, for "restore previous"
};

// The first frame of a GIF file as the animation shows it, for a file of several images (they
// are drawn over it: where its data ends early or names colours past its table, whole-file
// decoders show other colours) or whose first image leaves part of its screen uncovered
// (whole-file decoders paint that part in the background colour, the frames show it white).
// Null for a lone image that covers the screen, or one that cannot be drawn.
QImage firstFrameAsAnimated(const QByteArray& file);

} // namespace morvane
