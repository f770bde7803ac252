// EMF playback: each record of a parsed enhanced metafile applied to the
// device context or drawn through the shared player.
#pragma once

#include "platform/pictures/emf_parser.h"
#include "platform/pictures/metafile_canvas.h"
#include "platform/pictures/metafile_player.h"

#include <QRectF>

namespace gb::metafile {

// The picture's frame in reference device pixels (the header's frame in
// 0.01 mm converted with the reference device's resolution, else its
// bounds). Nothing when neither has a size.
std::optional<QRectF> emfFrame(const EmfFile& file);

// Plays every record; `deviceToTarget` maps reference device pixels onto
// the target.
void playEmf(const EmfFile& file, Bytes bytes, Canvas& canvas, const QTransform& deviceToTarget, Budget& budget);

} // namespace gb::metafile
