// Regions as Windows keeps them: unions of whole-unit rectangles.
#include "platform/pictures/metafile_region.h"

#include <algorithm>
#include <cstdlib>

namespace gb::metafile {

QPainterPath regionPath(const QRegion& region) {
    QPainterPath path;
    if (region.isEmpty())
        return path;
    path.addRegion(region);
    // Rectangles of one band are already merged; joining the bands keeps
    // antialiased edges from showing between them.
    return region.rectCount() > 1 ? path.simplified() : path;
}

QRegion regionFrame(const QRegion& region, int width, int height) {
    const int w = int(std::clamp<long long>(std::llabs(width), 1, kMaxRegionCoordinate));
    const int h = int(std::clamp<long long>(std::llabs(height), 1, kMaxRegionCoordinate));
    const QRegion inner = region.translated(w, 0) & region.translated(-w, 0) & region.translated(0, h)
                          & region.translated(0, -h) & region;
    return region - inner;
}

void invertDevice(Player& player, const QPainterPath& device) {
    // R2_NOT paints the inverse of what lies below, whatever the brush.
    DcState& st = player.dc().state();
    const int rop2 = st.rop2;
    st.rop2 = 6;
    BrushSpec solid;
    solid.color = Qt::white;
    player.fillDevice(device, solid);
    st.rop2 = rop2;
}

} // namespace gb::metafile
