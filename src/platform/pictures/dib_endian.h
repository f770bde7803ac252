// Little-endian fields of one-byte alignment for the on-disk headers of
// bitmaps and icons: a header struct made of them has no padding and can be
// copied from any byte offset.
#pragma once

#include <cstdint>

namespace gb::le {

template <typename T, int N> struct Field {
    std::uint8_t b[N];
    operator T() const {
        std::uint64_t v = 0;
        for (int i = N - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return static_cast<T>(v);
    }
};

using U16 = Field<std::uint16_t, 2>;
using U32 = Field<std::uint32_t, 4>;
using I32 = Field<std::int32_t, 4>;

static_assert(sizeof(U16) == 2 && alignof(U16) == 1);
static_assert(sizeof(U32) == 4 && alignof(U32) == 1);

} // namespace gb::le
