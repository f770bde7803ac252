// The record parser for enhanced metafiles: checks the header and splits
// the bytes into records without interpreting them.
#pragma once

#include "platform/pictures/metafile_bytes.h"
#include "platform/pictures/wmf_parser.h"
#include "platform/status.h"

#include <cstdint>
#include <vector>

namespace gb::metafile {

struct EmfRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t width() const { return std::int64_t(right) - left; }
    std::int64_t height() const { return std::int64_t(bottom) - top; }
};

struct EmfRecord {
    std::uint32_t type = 0;
    std::uint32_t offset = 0; // start of the record (its type field)
    std::uint32_t size = 0;   // whole record in bytes
};

struct EmfFile {
    EmfRect bounds;  // inclusive, in reference device pixels
    EmfRect frame;   // inclusive, in 0.01 mm
    std::int32_t devicePixelsX = 0, devicePixelsY = 0;
    std::int32_t deviceMillimetersX = 0, deviceMillimetersY = 0;
    std::uint32_t handleCount = 0;
    std::vector<EmfRecord> records; // the header record first
    bool truncated = false;
};

// Parses the header and the record sizes; records that would reach past
// the end of the bytes end the list.
Expected<EmfFile> parseEmf(Bytes bytes);

} // namespace gb::metafile
