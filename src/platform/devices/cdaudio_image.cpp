// Reading CD images: the sheet parsed by cdaudio_sheet, its data files
// found and measured, and each sector read from the file (or the silence)
// the layout puts there. A read never goes past the end a file had when it
// was measured, and one that comes up short (a file cut meanwhile) gives
// silence for the rest.
#include "platform/devices/cdaudio_image.h"

#include "platform/devices/cdaudio_sheet.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/host_names.h"

#include <sndfile.h>

#include <QFile>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <vector>

namespace gb {
namespace {

namespace fs = std::filesystem;

// A sheet larger than this is refused before any of it is read.
constexpr qint64 kMaxSheetBytes = 1 << 20;
constexpr qint64 kCdRate = 44100;
// These bounds are checked on each sound file when it is opened; with them, (frames - 1) * 44100
// in size() and (first + j) * rate in read() stay far inside qint64.
constexpr qint64 kMaxSoundRate = 1000000;
constexpr qint64 kMaxSoundFrames = qint64(1) << 40;

// A data file as 16-bit stereo frames at 44.1 kHz.
class DataSource {
public:
    virtual ~DataSource() = default;
    // Bytes of a raw file; 44.1 kHz frames of a sound file.
    virtual qint64 size() const = 0;
    // `frames` frames from `skip` frames after `offset` (as SheetSpan::offset)
    // into `out`, two samples each; zeros where the file holds none.
    virtual void read(qint64 offset, qint64 skip, qint64 frames, qint16* out) = 0;
};

// Raw samples, little- or big-endian.
class RawSource final : public DataSource {
public:
    // The size is taken once, here, and every read is cut to it, so a file that grows later is
    // never read past that size, and one that shrinks only gives short reads.
    RawSource(std::unique_ptr<QFile> file, bool bigEndian)
        : file_(std::move(file)), bigEndian_(bigEndian), size_(file_->size()) {}
    qint64 size() const override { return size_; }

    void read(qint64 offset, qint64 skip, qint64 frames, qint16* out) override {
        // `offset` is a byte position and each frame is 4 bytes (two 16-bit samples), so skipping
        // 10 frames from offset 44 starts at byte 84.
        const qint64 at = offset + skip * 4;
        qint64 got = 0;
        if (at >= 0 && at < size_ && file_->seek(at)) {
            // Only whole frames before the measured size are asked for; a position at or past it,
            // or a failed seek, reads nothing.
            const qint64 want = std::min(frames, (size_ - at) / 4);
            bytes_.resize(size_t(want) * 4);
            // A failed read (-1) counts as nothing read, and a trailing partial frame is dropped
            // by the division.
            got = std::max<qint64>(0, file_->read(bytes_.data(), want * 4)) / 4;
            const auto* p = reinterpret_cast<const uchar*>(bytes_.data());
            for (qint64 i = 0; i < got * 2; ++i)
                out[i] = bigEndian_ ? qFromBigEndian<qint16>(p + 2 * i)
                                    : qFromLittleEndian<qint16>(p + 2 * i);
        }
        // Whatever was not read, from a short file or a failed read, becomes silence, so `out`
        // always ends up holding `frames` frames.
        std::fill(out + got * 2, out + frames * 2, qint16(0));
    }

private:
    std::unique_ptr<QFile> file_;
    bool bigEndian_;
    qint64 size_;
    std::vector<char> bytes_;
};

struct SndfileClose {
    void operator()(SNDFILE* f) const {
        if (f)
            sf_close(f);
    }
};

// A sound file read by libsndfile: any sample width, mono played on both
// sides, channels past the second left out, and another sample rate
// brought to 44.1 kHz by linear interpolation.
class SoundSource final : public DataSource {
public:
    SoundSource(std::unique_ptr<QFile> file, SNDFILE* sound, const SF_INFO& info)
        : file_(std::move(file)), sound_(sound), info_(info) {}

    // The last source frame, at (frames - 1), maps to (frames - 1) * 44100 / rate, and one is
    // added to count it: a 48 kHz file of 48000 frames gives 47999 * 44100 / 48000 + 1 = 44100.
    qint64 size() const override {
        const qint64 frames = info_.frames, rate = info_.samplerate;
        if (rate == kCdRate || frames <= 0)
            return std::max<qint64>(frames, 0);
        return (frames - 1) * kCdRate / rate + 1;
    }

    void read(qint64 offset, qint64 skip, qint64 frames, qint16* out) override {
        // Here `offset` and `skip` are both 44.1 kHz frames, not bytes.
        const qint64 first = offset + skip;
        const qint64 rate = info_.samplerate;
        if (rate == kCdRate) {
            readSource(first, frames, out);
            return;
        }
        // Output frame k lies at k * rate / 44100 in the file.
        const qint64 from = first * rate / kCdRate;
        // One source frame past `to` is read as well, because each output frame blends frame i
        // with i + 1. At 48 kHz with first 0 and 3 frames: from 0, to 2 * 48000 / 44100 + 1 = 3,
        // so 4 source frames are read.
        const qint64 to = (first + frames - 1) * rate / kCdRate + 1; // inclusive
        source_.resize(size_t(to - from + 1) * 2);
        readSource(from, to - from + 1, source_.data());
        for (qint64 j = 0; j < frames; ++j) {
            // Output frame 2 at 48 kHz: position 96000, i = 96000 / 44100 = 2, fraction 7800 /
            // 44100, so about 18% of the way from source frame 2 to 3.
            const qint64 position = (first + j) * rate;
            const size_t i = size_t(position / kCdRate - from);
            const double fraction = double(position % kCdRate) / double(kCdRate);
            for (size_t c = 0; c < 2; ++c) {
                const double a = source_[i * 2 + c], b = source_[(i + 1) * 2 + c];
                // The blend lies between two 16-bit values, so the rounded result stays within the
                // qint16 range.
                out[j * 2 + qint64(c)] = qint16(std::lround(a + (b - a) * fraction));
            }
        }
    }

private:
    // Frames of the file itself, as stereo; zeros past its end.
    void readSource(qint64 from, qint64 count, qint16* out) {
        qint64 got = 0;
        const int channels = info_.channels;
        // Nothing is read for a position outside the file's frame count or when the seek fails;
        // the zero fill below covers that.
        if (from >= 0 && from < info_.frames && sf_seek(sound_.get(), from, SEEK_SET) >= 0) {
            const qint64 want = std::min(count, info_.frames - from);
            scratch_.resize(size_t(want) * size_t(channels));
            // libsndfile converts any sample width to 16 bits here; `scratch_` holds all of the
            // file's channels for each frame, and only the first two are kept.
            got = std::max<sf_count_t>(0, sf_readf_short(sound_.get(), scratch_.data(), want));
            for (qint64 i = 0; i < got; ++i) {
                const qint16* frame = scratch_.data() + i * channels;
                out[i * 2] = frame[0];
                out[i * 2 + 1] = channels > 1 ? frame[1] : frame[0];
            }
        }
        std::fill(out + got * 2, out + count * 2, qint16(0));
    }

    std::unique_ptr<QFile> file_; // holds the descriptor libsndfile reads
    // Declared after `file_`, so it is destroyed first: sf_close runs while the QFile still holds
    // the descriptor.
    std::unique_ptr<SNDFILE, SndfileClose> sound_;
    SF_INFO info_;
    std::vector<qint16> scratch_, source_;
};

// The disc of an image: each sector from the segments the layout made.
class ImageReader final : public DiscReader {
public:
    ImageReader(std::vector<std::unique_ptr<DataSource>> files, std::vector<DiscSegment> segments)
        : files_(std::move(files)), segments_(std::move(segments)) {}

    bool readAudio(qint64 lsn, int count, char* out) override {
        if (lsn < 0 || count <= 0)
            return false;
        // Positions are in frames, 588 to a sector, so sector 2 starts at frame 1176.
        const qint64 first = lsn * kCdFramesPerSector;
        const qint64 frames = qint64(count) * kCdFramesPerSector;
        samples_.assign(size_t(frames) * 2, 0); // padding between segments is silence
        // The layout makes segments in rising, non-overlapping order, so this finds the first one
        // ending after `first`; the loop stops at the first segment that starts at or past the end
        // of the request.
        auto it = std::upper_bound(
            segments_.begin(), segments_.end(), first,
            [](qint64 frame, const DiscSegment& s) { return frame < s.firstFrame + s.frames; });
        for (; it != segments_.end() && it->firstFrame < first + frames; ++it) {
            // Segments without a file (silence, data tracks) leave the zeros in place.
            if (it->file < 0)
                continue;
            const qint64 from = std::max(first, it->firstFrame);
            const qint64 to = std::min(first + frames, it->firstFrame + it->frames);
            // Each segment is clipped to the request and read at its own file offset, `from -
            // firstFrame` frames in, into the matching place of `samples_`.
            files_[size_t(it->file)]->read(it->offset, from - it->firstFrame, to - from,
                                           samples_.data() + (from - first) * 2);
        }
        auto* bytes = reinterpret_cast<uchar*>(out);
        for (size_t i = 0; i < samples_.size(); ++i)
            qToLittleEndian(samples_[i], bytes + 2 * i);
        // Short reads were already filled with silence, so any request from a valid position
        // succeeds.
        return true;
    }

private:
    std::vector<std::unique_ptr<DataSource>> files_;
    std::vector<DiscSegment> segments_;
    std::vector<qint16> samples_;
};

// One part of a name from a sheet, in `folder`: as the bytes are, then
// without regard to case; a name that is not UTF-8 also as Latin-1 text,
// the way older sheets were written.
std::optional<fs::path> matchPart(const fs::path& folder, const QByteArray& part) {
    const QString text = decodeHostName(std::string_view(part.constData(), size_t(part.size())));
    if (auto entry = matchFolderEntry(folder, text))
        return entry;
    if (hasEscapedBytes(text))
        return matchFolderEntry(folder, QString::fromLatin1(part));
    return std::nullopt;
}

std::optional<fs::path> findRelative(const fs::path& folder, const QByteArray& relative) {
    // A name starting with '/' is looked up from the root, any other from the sheet's folder.
    fs::path at = relative.startsWith('/') ? fs::path("/") : folder;
    bool named = false;
    for (const QByteArray& part : relative.split('/')) {
        // Empty parts (from "a//b" or a trailing '/') and "." are skipped; ".." is appended
        // without a lookup.
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            at /= "..";
            continue;
        }
        const auto entry = matchPart(at, part);
        // Each part is matched within the folder reached so far, and one missing part ends the
        // search.
        if (!entry)
            return std::nullopt;
        at /= *entry;
        named = true;
    }
    // A name made only of separators, "." and ".." names no file.
    if (!named)
        return std::nullopt;
    return at;
}

} // namespace

std::optional<fs::path> findSheetDataFile(const fs::path& sheet, const QByteArray& name,
                                          bool onlyFile) {
    const fs::path folder = sheet.has_parent_path() ? sheet.parent_path() : fs::path(".");
    QByteArray relative = name;
    relative.replace('\\', '/');
    if (auto found = findRelative(folder, relative))
        return found;
    // A path from another machine ("C:\RIPS\disc.bin"): the file itself.
    QByteArray bare = relative.mid(relative.lastIndexOf('/') + 1);
    // A leading drive letter such as "C:" is dropped, so "C:disc.bin" also becomes "disc.bin".
    if (bare.size() > 2 && bare[1] == ':')
        bare.remove(0, 2);
    if (bare != relative)
        if (auto found = findRelative(folder, bare))
            return found;
    if (onlyFile) {
        const qsizetype dot = bare.lastIndexOf('.');
        const std::string stem = hostPathBytes(sheet.stem());
        // For a sheet "Album.cue" naming "track.wav" this tries "Album.wav"; a name without an
        // extension, or one whose only dot is its first character, gets ".bin".
        const QByteArray renamed =
            QByteArray::fromStdString(stem) + (dot > 0 ? bare.mid(dot) : QByteArray(".bin"));
        if (auto found = findRelative(folder, renamed))
            return found;
    }
    return std::nullopt;
}

Expected<DiscImage> openDiscImage(const fs::path& sheetPath, const QString& shown) {
    using Result = Expected<DiscImage>;
    auto opened = openHostFile(sheetPath);
    if (!opened)
        return Result::failure(
            QStringLiteral("The CD image \"%1\" cannot be read: %2.").arg(shown, opened.reason()));
    QFile& sheetFile = *opened.value();
    // The size is checked before reading, so an oversized file is refused without loading it.
    if (sheetFile.size() > kMaxSheetBytes)
        return Result::failure(
            QStringLiteral("The CD image \"%1\" is too large to be a cue sheet or a table of "
                           "contents.")
                .arg(shown));
    const QByteArray text = sheetFile.read(kMaxSheetBytes);
    if (sheetFile.error() != QFileDevice::NoError)
        return Result::failure(QStringLiteral("The CD image \"%1\" cannot be read: %2.")
                                   .arg(shown, libraryText(sheetFile.errorString())));
    // Only a ".toc" extension, in any case, selects the table-of-contents parser; every other
    // sheet is read as a cue sheet.
    const bool toc = hostPathText(sheetPath.extension()).toLower() == QLatin1String(".toc");
    const Expected<DiscSheet> sheet = toc ? parseTocFile(text) : parseCueSheet(text);
    if (!sheet)
        return Result::failure(
            QStringLiteral("The CD image \"%1\" is damaged: %2").arg(shown, sheet.reason()));

    std::vector<std::unique_ptr<DataSource>> sources;
    std::vector<qint64> sizes;
    for (const SheetFile& file : sheet->files) {
        const QString name = sheetNameText(file.name);
        // The renamed-image fallback is allowed only when the sheet names a single data file.
        const auto path = findSheetDataFile(sheetPath, file.name, sheet->files.size() == 1);
        if (!path)
            return Result::failure(
                QStringLiteral("The data file \"%1\" of the CD image \"%2\" is missing.")
                    .arg(name, shown));
        auto data = openHostFile(*path);
        if (!data)
            return Result::failure(
                QStringLiteral("The data file \"%1\" of the CD image \"%2\" cannot be read: %3.")
                    .arg(name, shown, data.reason()));
        if (file.kind == SheetFile::Kind::Sound) {
            SF_INFO info{};
            // SF_FALSE leaves the descriptor to the QFile, which SoundSource keeps open for as
            // long as libsndfile reads from it; sf_strerror(nullptr) reports why the last open
            // failed.
            SNDFILE* sound = sf_open_fd(data.value()->handle(), SFM_READ, &info, SF_FALSE);
            if (!sound)
                return Result::failure(
                    QStringLiteral(
                        "The data file \"%1\" of the CD image \"%2\" is not a sound that can be "
                        "played (%3).")
                        .arg(name, shown, libraryText(QString::fromUtf8(sf_strerror(nullptr)))));
            // These bounds keep size() and read() from overflowing; the handle is closed by hand
            // here because no SoundSource owns it yet.
            if (info.channels <= 0 || info.samplerate <= 0 || info.samplerate > kMaxSoundRate ||
                info.frames < 0 || info.frames > kMaxSoundFrames) {
                sf_close(sound);
                return Result::failure(
                    QStringLiteral("The data file \"%1\" of the CD image \"%2\" is a damaged sound "
                                   "file.")
                        .arg(name, shown));
            }
            sources.push_back(std::make_unique<SoundSource>(std::move(data).value(), sound, info));
        } else {
            sources.push_back(std::make_unique<RawSource>(std::move(data).value(),
                                                          file.kind == SheetFile::Kind::BigEndian));
        }
        // `sizes` follows `sheet->files` one for one, which layOutDisc checks; raw sizes are bytes
        // and sound sizes are 44.1 kHz frames.
        sizes.push_back(sources.back()->size());
    }
    Expected<DiscLayout> layout = layOutDisc(*sheet, sizes);
    if (!layout)
        return Result::failure(QStringLiteral("The CD image \"%1\" is damaged or cut short: %2")
                                   .arg(shown, layout.reason()));
    DiscLayout& laid = layout.value();
    // The table is returned unchecked; the reader takes over the sources and the segments that
    // index them.
    return DiscImage{DiscTable(laid.tracks, laid.leadoutLsn),
                     std::make_shared<ImageReader>(std::move(sources), std::move(laid.segments))};
}

} // namespace gb
