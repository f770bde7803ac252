// EMF+ playback: the drawing records that office programs put inside the
// comments of an enhanced metafile, for pictures with no plain EMF drawing.
#pragma once

#include "platform/pictures/emf_parser.h"
#include "platform/pictures/metafile_canvas.h"
#include "platform/pictures/metafile_player.h"

#include <QRectF>

namespace gb::metafile {

// True when the comments hold EMF+ records that draw something this
// player shows.
bool emfPlusDraws(const EmfFile& file, Bytes bytes);

// Plays the EMF+ records; `deviceToTarget` maps reference device pixels
// onto the target, and `frame` (in those pixels) is what a clear covers.
void playEmfPlus(const EmfFile& file, Bytes bytes, const QRectF& frame, Canvas& canvas,
                 const QTransform& deviceToTarget, Budget& budget);

} // namespace gb::metafile
