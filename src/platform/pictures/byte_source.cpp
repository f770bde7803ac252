/*
 * Byte reads for the picture decoders: a memory source returns views into its own span, and a file
 * source seeks and fills one reused buffer. Either way the returned span stays valid only until
 * the next read of the same source.
 */
#include "platform/pictures/byte_source.h"

#include <QFile>

#include <algorithm>

namespace gb {

Expected<std::span<const std::uint8_t>> MemorySource::read(std::uint64_t offset, std::size_t) {
    // An offset past the end is clamped to the size and gives an empty span. `wanted` is ignored:
    // every byte up to the end is returned.
    return bytes_.subspan(std::size_t(std::min<std::uint64_t>(offset, bytes_.size())));
}

FileSource::FileSource(QFile& file, std::uint64_t start, std::uint64_t size)
    : file_(file), start_(start), size_(size) {}

Expected<std::span<const std::uint8_t>> FileSource::read(std::uint64_t offset, std::size_t wanted) {
    using Result = Expected<std::span<const std::uint8_t>>;
    if (offset >= size_)
        return std::span<const std::uint8_t>();
    // Reads never reach past the size taken at construction; for example, size 100, offset 90 and
    // wanted 64 give n = 10.
    const std::size_t n = std::size_t(std::min<std::uint64_t>(wanted, size_ - offset));
    if (buffer_.size() < n)
        buffer_.resize(n);
    if (!file_.seek(qint64(start_ + offset)))
        return Result::failure(QStringLiteral("the file cannot be read (%1)").arg(libraryText(file_.errorString())));
    qint64 got = 0;
    // A read may return fewer bytes than asked, so it repeats. A zero return means the file ended
    // before `size_` bytes, which is reported instead of a half-filled span.
    while (got < qint64(n)) {
        const qint64 r = file_.read(reinterpret_cast<char*>(buffer_.data()) + got, qint64(n) - got);
        if (r < 0)
            return Result::failure(
                QStringLiteral("the file cannot be read (%1)").arg(libraryText(file_.errorString())));
        if (r == 0)
            return Result::failure(QStringLiteral("the file became shorter while it was read"));
        got += r;
    }
    return std::span<const std::uint8_t>(buffer_.data(), n);
}

} // namespace gb
