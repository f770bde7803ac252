// Icons (.ico) and cursors (.cur): the directory of pictures, each entry
// decoded with its transparency, and the best entry chosen for display.
#pragma once

#include "platform/status.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gb {

// One picture listed in an icon or cursor directory.
struct IconEntry {
    QSize size;       // as the entry's own data says (the directory when unreadable)
    int bitCount = 0; // colour depth of the entry's data (0 when unknown)
    bool png = false; // the entry holds a PNG stream
    std::uint32_t offset = 0;
    std::uint32_t bytes = 0;       // the directory's size field (PNG data may run longer)
    std::optional<QPoint> hotspot; // cursors only
};

// A decoded icon or cursor entry.
struct IconImage {
    QImage image;
    std::optional<QPoint> hotspot;
};

// True when the bytes start with an icon (00 00 01 00) or cursor (00 00 02 00) directory.
bool looksLikeIcon(std::span<const std::uint8_t> bytes);

// The entries of an icon or cursor file, in directory order.
Expected<std::vector<IconEntry>> readIconDirectory(std::span<const std::uint8_t> file);

// Decodes one entry: bitmap entries with their AND mask (or alpha), PNG entries through Qt.
Expected<IconImage> decodeIconEntry(std::span<const std::uint8_t> file, const IconEntry& entry);

// Decodes the entry best suited for display: the largest, then the deepest
// colour; an entry that cannot be decoded gives way to the next best.
Expected<IconImage> decodeIcon(std::span<const std::uint8_t> file);

} // namespace gb
