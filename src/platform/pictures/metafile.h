// Windows metafiles (WMF, with or without the placeable header) and
// enhanced metafiles (EMF), played onto a QPainter.
#pragma once

#include "platform/pictures/picture.h"
#include "platform/status.h"

#include <QByteArray>

namespace gb {

// True when the bytes start like a WMF (placeable or not) or an EMF.
bool looksLikeMetafile(const QByteArray& bytes);

// Parses a metafile; the picture keeps its records and plays them afresh
// at whatever size it is drawn.
Expected<PicturePtr> decodeMetafile(const QByteArray& bytes);

} // namespace gb
