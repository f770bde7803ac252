// Picture bytes read piece by piece: from memory, or from an open file in
// chunks, so a large bitmap is never held in memory twice.
#pragma once

#include "platform/status.h"

#include <cstdint>
#include <span>
#include <vector>

class QFile;

namespace gb {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // How many bytes the source holds.
    virtual std::uint64_t size() const = 0;

    // Bytes from `offset` on: at least min(wanted, size() - offset) of them
    // (a source held in memory gives everything up to its end). Valid until
    // the next call; a failure when the bytes cannot be read.
    virtual Expected<std::span<const std::uint8_t>> read(std::uint64_t offset,
                                                          std::size_t wanted) = 0;
};

// Bytes already in memory: every read points straight into them.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    Expected<std::span<const std::uint8_t>> read(std::uint64_t offset, std::size_t) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// The bytes of an open file from `start` on, read into one reused buffer.
// The size is taken once: a file that shrinks while it is read is reported,
// not shown half.
class FileSource final : public ByteSource {
public:
    FileSource(QFile& file, std::uint64_t start, std::uint64_t size);
    std::uint64_t size() const override { return size_; }
    Expected<std::span<const std::uint8_t>> read(std::uint64_t offset, std::size_t wanted) override;

private:
    QFile& file_;
    std::uint64_t start_;
    std::uint64_t size_;
    std::vector<std::uint8_t> buffer_;
};

// A part of another source, from `start` on.
class SubSource final : public ByteSource {
public:
    SubSource(ByteSource& whole, std::uint64_t start)
        : whole_(whole), start_(std::min(start, whole.size())) {}
    std::uint64_t size() const override { return whole_.size() - start_; }
    Expected<std::span<const std::uint8_t>> read(std::uint64_t offset, std::size_t wanted) override {
        return whole_.read(start_ + offset, wanted);
    }

private:
    ByteSource& whole_;
    std::uint64_t start_;
};

} // namespace gb
