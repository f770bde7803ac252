// WMF playback: each record of a parsed metafile applied to the device
// context or drawn through the shared player.
#pragma once

#include "platform/pictures/metafile_canvas.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/wmf_parser.h"

#include <QRectF>

namespace gb::metafile {

// The part of the metafile's coordinate space that makes up the picture,
// and how many of its units make an inch.
struct WmfFrame {
    // Where the window starts out before the records change it (the
    // header's box), and the part of that space the picture shows.
    QRectF window;
    QRectF reference;
    double unitsPerInch = 1440;
    // Natural size in units when it differs from the reference's size.
    double naturalWidth = 0, naturalHeight = 0;
};

// The frame: the placeable header's box, else the first window the records
// set (one unit per pixel at 96 per inch), else the area the drawing covers
// (also in pixels).
// Nothing when the metafile draws nothing that has a size.
std::optional<WmfFrame> wmfFrame(const WmfFile& file, Bytes bytes);

// Plays every record; `referenceToTarget` maps the frame's space onto the
// target.
void playWmf(const WmfFile& file, Bytes bytes, const WmfFrame& frame, Canvas& canvas,
             const QTransform& referenceToTarget, Budget& budget);

} // namespace gb::metafile
