// Opening the disc and checking its track table before anything is read:
// a drive through libcdio, an image through cdaudio_image (libcdio reads
// only the data file named like a .cue, and never stops reading one cut
// short). The producer plays the checked audio range from either.
#include "platform/devices/cdaudio_disc.h"

#include "platform/devices/audio_output.h"
#include "platform/devices/cdaudio_image.h"
#include "platform/drives.h"
#include "platform/host_names.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace gb {
namespace {

// One raw audio sector: 588 stereo frames of two 16-bit samples each. buffer_ is sized in these
// units, and each sector readAudio fills takes this many bytes.
constexpr qint64 kSectorBytes = CDIO_CD_FRAMESIZE_RAW; // 2352

// libcdio writes its warnings to stderr; the reasons we give say enough.
void quietLog(cdio_log_level_t, const char*) {}

// The static local's initializer runs once per process, so openDisc and reopenDisc can both call
// this on every open without installing the handler again.
void installQuietLog() {
    static const bool installed = [] {
        cdio_log_set_handler(&quietLog);
        return true;
    }();
    (void)installed;
}

namespace fs = std::filesystem;

// A host path inside a message, bytes that are not UTF-8 shown as '?'.
QString shown(const fs::path& path) {
    return readableName(hostPathText(path));
}

// driveName is empty only for libcdio's default device, used when no drive is mapped, so the
// message then names no letter.
QString where(const DiscSource& source) {
    return source.driveName.isEmpty() ? QStringLiteral("the CD drive")
                                      : QStringLiteral("drive ") + source.driveName;
}

// A drive's sectors through libcdio; the handle goes with the reader.
class CdioReader final : public DiscReader {
public:
    // The reader owns the handle and copying is deleted, so cdio_destroy runs exactly once. It
    // runs when the last shared_ptr holder (device or producer) lets go.
    explicit CdioReader(CdIo_t* cdio) : cdio_(cdio) {}
    ~CdioReader() override { cdio_destroy(cdio_); }
    CdioReader(const CdioReader&) = delete;
    CdioReader& operator=(const CdioReader&) = delete;

    // lsn is an absolute sector address. out must hold count × 2352 bytes. Any driver failure
    // gives false, and the caller turns that into silence.
    bool readAudio(qint64 lsn, int count, char* out) override {
        return cdio_read_audio_sectors(cdio_, out, lsn_t(lsn), unsigned(count)) ==
               DRIVER_OP_SUCCESS;
    }

private:
    CdIo_t* cdio_;
};

// The table checked, for a drive or an image alike.
Expected<OpenDisc> checkTable(DiscSource source, std::shared_ptr<DiscReader> reader,
                              const DiscTable& table) {
    // The structure is checked before audio presence, so a broken table is reported as damaged
    // rather than as "not audio".
    if (QString problem = table.check(); !problem.isEmpty())
        return Expected<OpenDisc>::failure(
            source.isDrive ? QStringLiteral("The track table of the disc in %1 is damaged: %2")
                                 .arg(where(source), problem)
                           : QStringLiteral("The CD image \"%1\" is damaged or cut short: %2")
                                 .arg(readableName(source.path), problem));
    // firstAudioTrack returns 0 when no track is flagged audio.
    if (table.firstAudioTrack() == 0)
        return Expected<OpenDisc>::failure(
            source.isDrive ? QStringLiteral("The disc in %1 is not an audio CD.").arg(where(source))
                           : QStringLiteral("The CD image \"%1\" holds no audio tracks.")
                                 .arg(readableName(source.path)));
    return OpenDisc{std::move(source), std::move(reader), table};
}

// The table as libcdio reads it from a drive.
Expected<OpenDisc> readTable(DiscSource source, CdIo_t* cdio) {
    // The reader takes the handle before any check, so every early failure return below still
    // destroys it.
    auto reader = std::make_shared<CdioReader>(cdio);
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    // An invalid first track, an invalid count or zero tracks are all taken to mean the drive
    // holds no disc.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return Expected<OpenDisc>::failure(
            QStringLiteral("There is no disc in %1.").arg(where(source)));
    std::vector<DiscTable::Track> tracks;
    // Tracks are numbered consecutively from first. Each entry records its start sector and
    // whether libcdio reports an audio format.
    for (int t = first; t < first + count; ++t) {
        const lsn_t lsn = cdio_get_track_lsn(cdio, track_t(t));
        tracks.push_back(
            {t, qint64(lsn), cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO});
    }
    // The lead-out start ends the last track. DiscTable uses it as the end of audio when the final
    // track is audio.
    const lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    const DiscTable table(std::move(tracks), qint64(leadout));
    return checkTable(std::move(source), std::move(reader), table);
}

Expected<OpenDisc> openImage(DiscSource source) {
    // The image is opened by its path's own bytes; the text is for messages.
    const fs::path image = hostPathFromText(source.path);
    // The suffix is compared case-insensitively, so ".CUE" passes. Only the suffix is checked
    // here; openDiscImage parses the contents.
    const QString suffix = hostPathText(image.extension()).toLower();
    if (suffix != QLatin1String(".cue") && suffix != QLatin1String(".toc"))
        return Expected<OpenDisc>::failure(
            QStringLiteral("\"%1\" is neither a CD drive nor a CD image (.cue or .toc).")
                .arg(readableName(source.path)));
    auto disc = openDiscImage(image, readableName(source.path));
    if (!disc)
        return Expected<OpenDisc>::failure(disc.reason());
    return checkTable(std::move(source), disc->reader, disc->table);
}

Expected<OpenDisc> openDevice(DiscSource source) {
    CdIo_t* cdio = cdio_open(hostPathBytes(hostPathFromText(source.path)).c_str(), DRIVER_DEVICE);
    if (!cdio)
        return Expected<OpenDisc>::failure(
            QStringLiteral("The CD drive \"%1\" cannot be opened.").arg(readableName(source.path)));
    return readTable(std::move(source), cdio);
}

constexpr int kSampleRate = 44100;
// 588 frames × 75 sectors = 44100, so a second of audio is 75 sectors. trackStartMs relies on that
// rate.
constexpr qint64 kFramesPerSector = 588; // 2352 bytes of 16-bit stereo
// A read asks for at most 16 sectors per call.
constexpr int kSectorsPerRead = 16;

// The disc's audio from the first audio track to the end of the last one,
// as float frames; sectors of data tracks in between, and sectors the drive
// cannot read, play as silence, so reading always moves on.
class CdProducer final : public AudioProducer {
public:
    CdProducer(std::shared_ptr<DiscReader> reader, const DiscTable& table)
        : reader_(std::move(reader)), table_(table) {}
    int sampleRate() const override { return kSampleRate; }
    int channels() const override { return 2; }

    // frames is first cut to what remains. Each pass reads whole sectors covering the next part.
    // Example: frame_ 1000, frames 2000 gives sector 1, offset 412, sectors min(16, 2999/588 = 5,
    // remaining) = 5, and take min(2000, 2940 − 412) = 2000. Samples are little-endian 16-bit,
    // scaled by 1/32768 into [−1, 1).
    qint64 render(float* out, qint64 frames) override {
        const qint64 total = table_.audioFrames();
        frames = std::min(frames, total - frame_);
        if (frames <= 0)
            return 0;
        qint64 written = 0;
        while (written < frames) {
            const qint64 at = frame_ + written;
            const qint64 sector = at / kFramesPerSector;
            const qint64 offset = at % kFramesPerSector;
            const qint64 sectors = std::min<qint64>(
                {kSectorsPerRead,
                 (offset + frames - written + kFramesPerSector - 1) / kFramesPerSector,
                 table_.audioSectors() - sector});
            readSectors(sector, int(sectors));
            const qint64 take = std::min(frames - written, sectors * kFramesPerSector - offset);
            // Each frame is 4 bytes, so the offset in frames is multiplied by 4.
            const auto* samples = reinterpret_cast<const uchar*>(buffer_.data()) + offset * 4;
            for (qint64 i = 0; i < take * 2; ++i)
                out[written * 2 + i] = float(qFromLittleEndian<qint16>(samples + i * 2)) / 32768.0f;
            written += take;
        }
        frame_ += written;
        return written;
    }

    bool seekToFrame(qint64 frame) override {
        // The position is clamped into the audio range and the seek always succeeds. At the end,
        // render returns 0.
        frame_ = std::clamp<qint64>(frame, 0, table_.audioFrames());
        return true;
    }

private:
    // Fills buffer_ with `count` sectors from the audio range's `sector`.
    void readSectors(qint64 sector, int count) {
        // The buffer is re-zeroed on every call, so any byte left unfilled plays as silence.
        buffer_.assign(size_t(count) * kSectorBytes, 0);
        const qint64 lsn = table_.firstAudioLsn() + sector;
        // The single bulk read is tried only when the first and last sectors both lie in audio
        // tracks.
        if (!table_.isAudioSector(lsn) || !table_.isAudioSector(lsn + count - 1) ||
            !reader_->readAudio(lsn, count, buffer_.data())) {
            // Mixed sectors or a read error: sector by sector, silence where
            // it fails.
            for (int i = 0; i < count; ++i) {
                char* at = buffer_.data() + size_t(i) * kSectorBytes;
                // After a failed bulk read the buffer may be partly written, so each sector is
                // read again or zeroed.
                if (!table_.isAudioSector(lsn + i) || !reader_->readAudio(lsn + i, 1, at))
                    std::fill(at, at + kSectorBytes, 0);
            }
        }
    }

    std::shared_ptr<DiscReader> reader_;
    DiscTable table_;
    qint64 frame_ = 0;
    std::vector<char> buffer_;
};

} // namespace

// firstLsn_ is the start of the first audio track. endLsn_ is the start of the track after the
// last audio one, or the lead-out. Example: audio at 0 and 15000, data at 30000, lead-out 40000
// gives the range 0–30000. With no audio track both stay as initialised.
DiscTable::DiscTable(std::vector<Track> tracks, qint64 leadoutLsn)
    : tracks_(std::move(tracks)), leadoutLsn_(leadoutLsn) {
    const auto firstAudio =
        std::find_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.audio; });
    const auto lastAudio =
        std::find_if(tracks_.rbegin(), tracks_.rend(), [](const Track& t) { return t.audio; });
    if (firstAudio == tracks_.end())
        return;
    firstLsn_ = firstAudio->lsn;
    // A reverse iterator's base points one element past it, which here is the next track in
    // forward order.
    const auto afterLast = lastAudio.base(); // the track after the last audio one
    endLsn_ = afterLast == tracks_.end() ? leadoutLsn_ : afterLast->lsn;
}

// Starts must be non-negative, strictly increasing and before the lead-out. The first track
// breaking this rule is named. An empty string means the table is sound.
QString DiscTable::check() const {
    if (tracks_.empty())
        return QStringLiteral("the disc has no tracks.");
    qint64 previous = -1;
    for (const Track& t : tracks_) {
        if (t.lsn < 0 || t.lsn <= previous)
            return QStringLiteral("the start of track %1 is out of order.").arg(t.number);
        if (t.lsn >= leadoutLsn_)
            return QStringLiteral("track %1 starts after the end of the disc's data.")
                .arg(t.number);
        previous = t.lsn;
    }
    return QString();
}

int DiscTable::firstTrack() const {
    return tracks_.empty() ? 0 : tracks_.front().number;
}
int DiscTable::lastTrack() const {
    return tracks_.empty() ? 0 : tracks_.back().number;
}

int DiscTable::firstAudioTrack() const {
    for (const Track& t : tracks_)
        if (t.audio)
            return t.number;
    return 0;
}

int DiscTable::lastAudioTrack() const {
    for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it)
        if (it->audio)
            return it->number;
    return 0;
}

bool DiscTable::isAudioSector(qint64 lsn) const {
    // Outside the audio range the answer is false. Inside it, the type of the last track starting
    // at or before lsn decides.
    if (lsn < firstLsn_ || lsn >= endLsn_)
        return false;
    bool audio = false;
    for (const Track& t : tracks_)
        if (t.lsn <= lsn)
            audio = t.audio;
    return audio;
}

qint64 DiscTable::trackStartMs(int track) const {
    for (const Track& t : tracks_) {
        if (t.number == track) {
            // The track's start is counted from the first audio sector and clamped into the range,
            // so a data track before it maps to 0. Sectors become ms rounding up: 15000 sectors
            // gives 200000 ms, and 1 sector gives 1074/75 = 14 ms. An unknown number gives 0.
            const qint64 sectors = std::clamp<qint64>(t.lsn - firstLsn_, 0, audioSectors());
            return std::min((sectors * 1000 + 74) / 75, lengthMs());
        }
    }
    return 0;
}

int DiscTable::trackAt(qint64 ms) const {
    // The answer is the last track numbered between the first and last audio tracks whose start is
    // at or before ms; data tracks in between count. Example: with audio starts at 0 and 200000
    // ms, 250000 ms gives track 2. With no audio track the result is 0.
    int found = firstAudioTrack();
    for (const Track& t : tracks_) {
        if (t.number < found || t.number > lastAudioTrack())
            continue;
        if (ms >= trackStartMs(t.number))
            found = t.number;
    }
    return found;
}

Expected<OpenDisc> openDisc() {
    installQuietLog();
    // Only the first mapped CD drive is used. Without a mapping, libcdio's default device is
    // tried, and the name it returns is freed with free.
    const std::vector<Drive> drives = DriveMap::system().cdDrives();
    if (drives.empty()) {
        char* name = cdio_get_default_device(nullptr);
        if (!name)
            return Expected<OpenDisc>::failure(QStringLiteral("No CD drive was found."));
        DiscSource source{hostPathText(name), QString(), true};
        std::free(name);
        return openDevice(std::move(source));
    }
    const Drive& drive = drives.front();
    const QString path = hostPathText(drive.target);
    const QString name = QString(drive.letter.toUpper()) + QLatin1Char(':');
    std::error_code ec;
    // Errors go into ec; an unreadable target then counts as missing and is reported as not
    // existing. fs::status follows links.
    const fs::file_status status = fs::status(drive.target, ec);
    if (!fs::exists(status))
        return Expected<OpenDisc>::failure(
            QStringLiteral("Drive %1 stands for \"%2\", which does not exist.")
                .arg(name, shown(drive.target)));
    if (fs::is_regular_file(status))
        return openImage(DiscSource{path, name, false});
    if (fs::is_directory(status))
        return Expected<OpenDisc>::failure(
            QStringLiteral(
                "Drive %1 stands for the folder \"%2\", not for a CD drive or a CD image.")
                .arg(name, shown(drive.target)));
    // Anything neither missing, a file nor a folder is handed to libcdio as a drive.
    return openDevice(DiscSource{path, name, true}); // a block device
}

Expected<OpenDisc> reopenDisc(const DiscSource& source) {
    installQuietLog();
    // Each call opens the source afresh; the device calls this when it looks for a disc again
    // after an eject.
    return source.isDrive ? openDevice(source) : openImage(source);
}

std::unique_ptr<AudioProducer> createCdProducer(std::shared_ptr<DiscReader> reader,
                                                const DiscTable& table) {
    return std::make_unique<CdProducer>(std::move(reader), table);
}

Status ejectDrive(const DiscSource& source) {
    // The drive is ejected by its path, without an open handle.
    if (cdio_eject_media_drive(hostPathBytes(hostPathFromText(source.path)).c_str()) !=
        DRIVER_OP_SUCCESS)
        return Status::failure(QStringLiteral("The disc could not be ejected."));
    return Status::success();
}

} // namespace gb
