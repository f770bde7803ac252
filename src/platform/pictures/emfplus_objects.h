// EMF+ objects (brushes, pens, paths, images, fonts, string formats) and
// the point and rectangle forms the records share, read with bounds checks.
#pragma once

#include "platform/pictures/metafile_bytes.h"
#include "platform/pictures/metafile_player.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <optional>
#include <variant>
#include <vector>

namespace gb::metafile::emfplus {

// A brush; hatches also paint their background colour below the lines.
struct PlusBrush {
    QBrush brush;
    QColor background = Qt::transparent;
};

struct PlusPen {
    double width = 1; // world units
    PlusBrush brush;
    Qt::PenStyle style = Qt::SolidLine;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
};

struct PlusFont {
    double emSize = 12;
    std::uint32_t unit = 3;
    std::uint32_t style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    QString family;
};

struct PlusFormat {
    int align = 0;     // 0 near, 1 centre, 2 far
    int lineAlign = 0; // the same, vertically
};

using PlusObject = std::variant<std::monostate, PlusBrush, PlusPen, QPainterPath, QImage, PlusFont, PlusFormat>;

// An object of the given type (1 brush, 2 pen, 3 path, 5 image, 6 font,
// 7 string format) from its data; nothing when it is damaged or of a kind
// not drawn.
PlusObject readObject(int type, Bytes data, Budget& budget);

// A colour stored as 0xAARRGGBB.
QColor argb(std::uint32_t v);

// `count` points as 16-bit integers, floats or relative steps; nothing when
// they do not fit.
std::optional<std::vector<QPointF>> readPoints(ByteReader& r, std::uint32_t count, bool compressed, bool relative);

// A rectangle as x, y, width and height (16-bit integers or floats).
std::optional<QRectF> readRect(ByteReader& r, bool compressed);

} // namespace gb::metafile::emfplus
