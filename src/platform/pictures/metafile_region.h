// Regions as Windows keeps them: unions of whole-unit rectangles, filled,
// framed and inverted exactly where their rectangles lie.
#pragma once

#include "platform/pictures/metafile_player.h"

#include <QPainterPath>
#include <QRegion>

namespace gb::metafile {

// Largest distance from the origin a region's edge or a frame's width may
// have; anything farther is no picture's and would overflow when moved.
constexpr int kMaxRegionCoordinate = 1 << 27;

// The region's area as one outline, so its bands show no seams where they
// meet when drawn with antialiasing.
QPainterPath regionPath(const QRegion& region);

// The border of a region: `width` units inside its left and right edges,
// `height` units inside its top and bottom edges.
QRegion regionFrame(const QRegion& region, int width, int height);

// Inverts the colours under an area given in device units.
void invertDevice(Player& player, const QPainterPath& device);

} // namespace gb::metafile
