// Bounds-checked little-endian reading over a span of bytes: every read
// past the end yields zero and marks the reader as failed, so record
// handlers check once at the end instead of before every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace gb::metafile {

using Bytes = std::span<const std::uint8_t>;

class ByteReader {
public:
    explicit ByteReader(Bytes bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {
        if (at_ > bytes_.size())
            failed_ = true;
    }

    bool ok() const { return !failed_; }
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - at_; }
    bool has(std::size_t n) const { return !failed_ && n <= bytes_.size() - at_; }

    void seek(std::size_t at) {
        if (at > bytes_.size())
            failed_ = true;
        else
            at_ = at;
    }
    void skip(std::size_t n) {
        if (!has(n))
            failed_ = true;
        else
            at_ += n;
    }

    std::uint8_t u8() { return std::uint8_t(read<1>()); }
    std::uint16_t u16() { return std::uint16_t(read<2>()); }
    std::int16_t i16() { return std::int16_t(u16()); }
    std::uint32_t u32() { return std::uint32_t(read<4>()); }
    std::int32_t i32() { return std::int32_t(u32()); }
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

    // A sub-span of n bytes at the current position; empty (and failed)
    // when it would reach past the end.
    Bytes take(std::size_t n) {
        if (!has(n)) {
            failed_ = true;
            return {};
        }
        Bytes out = bytes_.subspan(at_, n);
        at_ += n;
        return out;
    }

private:
    template <int N> std::uint32_t read() {
        if (!has(N)) {
            failed_ = true;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < N; ++i)
            v |= std::uint32_t(bytes_[at_ + i]) << (8 * i);
        at_ += N;
        return v;
    }

    Bytes bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

} // namespace gb::metafile
