// Decoding of 8-bit and double-byte Windows code pages into Unicode, one
// character at a time so that callers know which bytes each character
// came from. The host's converter does the work; this is the one place
// that knows it.
#pragma once

#include "platform/pictures/metafile_bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gb::metafile {

// One character decoded from a code page: its Unicode code point and the
// bytes it took (1 or 2 in the double-byte code pages; 0 for a further
// code point that the same bytes decoded to).
struct CodedChar {
    char32_t code = 0;
    std::uint8_t bytes = 1;
};

// Decodes `bytes` of Windows code page `codePage` (932, 936, 1251, ...).
// Each byte that does not decode becomes U+FFFD on its own. Nothing when
// the host cannot convert that code page.
std::optional<std::vector<CodedChar>> decodeCodePage(Bytes bytes, int codePage);

} // namespace gb::metafile
