// The record parser for Windows metafiles: checks the headers and splits
// the bytes into records without interpreting them.
#pragma once

#include "platform/pictures/metafile_bytes.h"
#include "platform/status.h"

#include <cstdint>
#include <vector>

namespace gb::metafile {

// Most records a metafile may hold; longer files are refused.
constexpr std::size_t kMaxRecords = 4'000'000;

struct WmfRecord {
    std::uint16_t function = 0;
    std::uint32_t paramOffset = 0; // where the parameters start in the file
    std::uint32_t paramSize = 0;   // bytes of parameters
};

struct WmfFile {
    bool placeable = false;
    // Placeable header: the picture's frame in logical units, and how many
    // of those units make an inch.
    int left = 0, top = 0, right = 0, bottom = 0;
    int unitsPerInch = 0;
    int objectCount = 0;
    std::vector<WmfRecord> records;
    bool truncated = false; // the records stop before the end record
};

// Parses the headers and the record sizes; records that would reach past
// the end of the bytes end the list.
Expected<WmfFile> parseWmf(Bytes bytes);

} // namespace gb::metafile
