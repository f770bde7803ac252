// Opening the disc with libcdio and checking its track table: a truncated
// image gives a table that points past its data, and reading there never
// ends well, so such a disc is refused before anything is read.
#include "platform/devices/cdaudio_disc.h"

#include "platform/devices/audio_output.h"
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

constexpr qint64 kSectorBytes = CDIO_CD_FRAMESIZE_RAW; // 2352

// libcdio writes its warnings to stderr; the reasons we give say enough.
void quietLog(cdio_log_level_t, const char*) {}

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

QString where(const DiscSource& source) {
    return source.driveName.isEmpty() ? QStringLiteral("the CD drive")
                                      : QStringLiteral("drive ") + source.driveName;
}

// The table as libcdio reads it, checked.
Expected<OpenDisc> readTable(DiscSource source, CdIo_t* cdio) {
    auto fail = [&](const QString& reason) {
        cdio_destroy(cdio);
        return Expected<OpenDisc>::failure(reason);
    };
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return fail(source.isDrive ? QStringLiteral("There is no disc in %1.").arg(where(source))
                                   : QStringLiteral("The CD image \"%1\" has no tracks.")
                                         .arg(readableName(source.path)));
    std::vector<DiscTable::Track> tracks;
    for (int t = first; t < first + count; ++t) {
        const lsn_t lsn = cdio_get_track_lsn(cdio, track_t(t));
        tracks.push_back(
            {t, qint64(lsn), cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO});
    }
    const lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    DiscTable table(std::move(tracks), qint64(leadout));
    if (QString problem = table.check(); !problem.isEmpty())
        return fail(source.isDrive
                        ? QStringLiteral("The track table of the disc in %1 is damaged: %2")
                              .arg(where(source), problem)
                        : QStringLiteral("The CD image \"%1\" is damaged or cut short: %2")
                              .arg(readableName(source.path), problem));
    if (table.firstAudioTrack() == 0)
        return fail(QStringLiteral("The disc in %1 is not an audio CD.").arg(where(source)));
    return OpenDisc{std::move(source), cdio, table};
}

Expected<OpenDisc> openImage(DiscSource source) {
    // The image is opened by its path's own bytes; the text is for messages.
    const fs::path image = hostPathFromText(source.path);
    const QString suffix = hostPathText(image.extension()).toLower();
    CdIo_t* cdio = nullptr;
    if (suffix == QLatin1String(".cue")) {
        // libcdio reads the data from the file named like the sheet, with
        // ".bin", whatever the sheet's FILE line says.
        const fs::path bin = fs::path(image).replace_extension(".bin");
        std::error_code ec;
        if (!fs::is_regular_file(bin, ec))
            return Expected<OpenDisc>::failure(
                QStringLiteral(
                    "The data file of the CD image is missing: \"%1\" must lie beside \"%2\".")
                    .arg(shown(bin.filename()), shown(image.filename())));
        const std::uintmax_t size = fs::file_size(bin, ec);
        if (ec || size == 0 || size % kSectorBytes != 0)
            return Expected<OpenDisc>::failure(
                QStringLiteral("The CD image \"%1\" is damaged or cut short: its data file does "
                               "not hold whole "
                               "sectors of 2352 bytes.")
                    .arg(readableName(source.path)));
        cdio = cdio_open_cue(hostPathBytes(image).c_str());
    } else if (suffix == QLatin1String(".toc")) {
        cdio = cdio_open_cdrdao(hostPathBytes(image).c_str());
    } else {
        return Expected<OpenDisc>::failure(
            QStringLiteral("\"%1\" is neither a CD drive nor a CD image (.cue or .toc).")
                .arg(readableName(source.path)));
    }
    if (!cdio)
        return Expected<OpenDisc>::failure(
            QStringLiteral("The CD image \"%1\" could not be read (a damaged sheet, or a data file "
                           "that is missing).")
                .arg(readableName(source.path)));
    return readTable(std::move(source), cdio);
}

Expected<OpenDisc> openDevice(DiscSource source) {
    CdIo_t* cdio = cdio_open(hostPathBytes(hostPathFromText(source.path)).c_str(), DRIVER_DEVICE);
    if (!cdio)
        return Expected<OpenDisc>::failure(
            QStringLiteral("The CD drive \"%1\" cannot be opened.").arg(readableName(source.path)));
    return readTable(std::move(source), cdio);
}

constexpr int kSampleRate = 44100;
constexpr qint64 kFramesPerSector = 588; // 2352 bytes of 16-bit stereo
constexpr int kSectorsPerRead = 16;

// The disc's audio from the first audio track to the end of the last one,
// as float frames; sectors of data tracks in between, and sectors the drive
// cannot read, play as silence, so reading always moves on.
class CdProducer final : public AudioProducer {
public:
    CdProducer(CdIo_t* cdio, const DiscTable& table) : cdio_(cdio), table_(table) {}
    int sampleRate() const override { return kSampleRate; }
    int channels() const override { return 2; }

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
            const auto* samples = reinterpret_cast<const uchar*>(buffer_.data()) + offset * 4;
            for (qint64 i = 0; i < take * 2; ++i)
                out[written * 2 + i] = float(qFromLittleEndian<qint16>(samples + i * 2)) / 32768.0f;
            written += take;
        }
        frame_ += written;
        return written;
    }

    bool seekToFrame(qint64 frame) override {
        frame_ = std::clamp<qint64>(frame, 0, table_.audioFrames());
        return true;
    }

private:
    // Fills buffer_ with `count` sectors from the audio range's `sector`.
    void readSectors(qint64 sector, int count) {
        buffer_.assign(size_t(count) * CDIO_CD_FRAMESIZE_RAW, 0);
        const lsn_t lsn = lsn_t(table_.firstAudioLsn() + sector);
        if (!table_.isAudioSector(lsn) || !table_.isAudioSector(lsn + count - 1) ||
            cdio_read_audio_sectors(cdio_, buffer_.data(), lsn, unsigned(count)) !=
                DRIVER_OP_SUCCESS) {
            // Mixed sectors or a read error: sector by sector, silence where
            // it fails.
            for (int i = 0; i < count; ++i) {
                char* at = buffer_.data() + size_t(i) * CDIO_CD_FRAMESIZE_RAW;
                if (!table_.isAudioSector(lsn + i) ||
                    cdio_read_audio_sectors(cdio_, at, lsn + i, 1) != DRIVER_OP_SUCCESS)
                    std::fill(at, at + CDIO_CD_FRAMESIZE_RAW, 0);
            }
        }
    }

    CdIo_t* cdio_;
    DiscTable table_;
    qint64 frame_ = 0;
    std::vector<char> buffer_;
};

} // namespace

DiscTable::DiscTable(std::vector<Track> tracks, qint64 leadoutLsn)
    : tracks_(std::move(tracks)), leadoutLsn_(leadoutLsn) {
    const auto firstAudio =
        std::find_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.audio; });
    const auto lastAudio =
        std::find_if(tracks_.rbegin(), tracks_.rend(), [](const Track& t) { return t.audio; });
    if (firstAudio == tracks_.end())
        return;
    firstLsn_ = firstAudio->lsn;
    const auto afterLast = lastAudio.base(); // the track after the last audio one
    endLsn_ = afterLast == tracks_.end() ? leadoutLsn_ : afterLast->lsn;
}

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
            const qint64 sectors = std::clamp<qint64>(t.lsn - firstLsn_, 0, audioSectors());
            return std::min((sectors * 1000 + 74) / 75, lengthMs());
        }
    }
    return 0;
}

int DiscTable::trackAt(qint64 ms) const {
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
    return openDevice(DiscSource{path, name, true}); // a block device
}

Expected<OpenDisc> reopenDisc(const DiscSource& source) {
    installQuietLog();
    return source.isDrive ? openDevice(source) : openImage(source);
}

std::unique_ptr<AudioProducer> createCdProducer(CdIo_t* cdio, const DiscTable& table) {
    return std::make_unique<CdProducer>(cdio, table);
}

Status ejectDrive(const DiscSource& source) {
    if (cdio_eject_media_drive(hostPathBytes(hostPathFromText(source.path)).c_str()) !=
        DRIVER_OP_SUCCESS)
        return Status::failure(QStringLiteral("The disc could not be ejected."));
    return Status::success();
}

} // namespace gb
