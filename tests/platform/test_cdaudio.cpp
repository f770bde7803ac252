// The cdaudio device on CD images linked as drive D:: — the track table,
// the audio at each track's start, the moving commands, eject, and images
// that are refused — sheets of every layout (.cue and .toc), and the table
// checks on their own.
#include "platform/devices/audio_output.h"
#include "platform/devices/cdaudio_disc.h"
#include "platform/devices/media_device.h"
#include "support/cd_image.h"
#include "support/test_env.h"

#include <cdio/cdio.h>
#include <sndfile.h>

#include <QFile>
#include <QtTest>
#include <cstdlib>
#include <vector>

using gb::DiscTable;
using gb::MediaDevice;
using gbtest::CdImage;
using gbtest::TempPrefix;
namespace fs = std::filesystem;

// Registers the track vector with Qt's type system so that tableChecks_data can use it as a column
// type and tableChecks can fetch it by value.
Q_DECLARE_METATYPE(std::vector<DiscTable::Track>)

namespace {

// A data file of a test image: tones (0 for silence) of so many 44.1 kHz
// frames, written as "le" or "be" raw samples, "wav" (16-bit stereo at
// 44.1 kHz), "wav22" (8-bit mono at 22.05 kHz) or "data" (2048-byte data
// sectors, 588 frames each); or "junk" bytes. `keepBytes` cuts it short.
struct ImageFile {
    // Path relative to the image folder, and it may hold a subfolder ("rips/Track02.BIN");
    // writeImage creates the parent folders first.
    QString name;
    // Chooses the branch in writeImage: "le", "be", "data" and "junk" are matched by name, and any
    // other string is written as a WAVE file, which is 16-bit stereo at 44.1 kHz only for "wav".
    QString format;
    // Pairs of tone and length in 44.1 kHz frames. writeImage adds up the lengths to size data
    // sectors, and halves them for the 22.05 kHz WAVE case.
    gbtest::TonePieces pieces;
    // Applied after the file is written, so it cuts WAVE files too; 0 leaves an empty file, and -1
    // keeps the file whole.
    qint64 keepBytes = -1;
};
using ImageFiles = QList<ImageFile>;
// What plays at a position: the tone of a track, or 0 for silence.
using Probes = QList<QPair<qint64, int>>;

// One second of CD audio in frames, so the rows read "2 * s" for two seconds.
constexpr qint64 kSecond = 44100;

// Keeps the data rows short. The brace initialiser follows the struct's field order, so reordering
// ImageFile means changing this too.
ImageFile file(const QString& name, const QString& format, const gbtest::TonePieces& pieces,
               qint64 keepBytes = -1) {
    return {name, format, pieces, keepBytes};
}

} // namespace

// Placed at global scope after the anonymous namespace closes, where the macro has to be, so that
// data columns and QFETCH can carry these types.
Q_DECLARE_METATYPE(ImageFile)
Q_DECLARE_METATYPE(ImageFiles)
Q_DECLARE_METATYPE(Probes)

class TestCdAudio : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before every test function.
    void initTestCase();
    // Runs before each test function and gives it a new prefix and a new default image, so damage
    // done by one row never reaches the next.
    void init();
    // Runs after each test function.
    void cleanup();
    // Open reads the image's three tracks: Length covers the disc, Position
    // and Track start at the first track, nothing plays yet.
    void openReadsTable();
    // Each track's audio starts exactly where the table says: seeking to a
    // track's start gives that track's number and its own tone.
    void trackStartsHoldTheirAudio_data();
    void trackStartsHoldTheirAudio();
    // Prev goes to the current track's start, or to the previous track near
    // the start; Next to the next track (refused on the last); Back and Step
    // move five seconds within the disc.
    void movingCommands_data();
    void movingCommands();
    // Play moves the position on in real time; Stop keeps it, and Play goes
    // on from there.
    void playStopKeepsPosition();
    // Eject takes the image's disc away: nothing plays until the next Open,
    // and Close with Open brings it back.
    void ejectRemovesDisc();
    // A damaged, truncated or missing image is refused with a reason, at
    // once, and nothing stays open.
    void badImagesRefused_data();
    void badImagesRefused();
    // Without a CD drive link and without a system CD drive, Open says that
    // no drive was found.
    void noDriveRefused();
    // The table check refuses tables that do not fit their data; data tracks
    // stay out of the audio range.
    void tableChecks_data();
    void tableChecks();
    // Images of every layout open with the track table their sheet gives:
    // data files named by the sheet whatever their name, letter case or
    // quoting, one file per track, pregaps in the file (INDEX 00) or added
    // as silence (PREGAP, SILENCE), WAVE files of any format, big-endian
    // samples, data tracks with sectors of their own size, and .toc
    // tables. The audio on either side of a track boundary is the right
    // file's.
    void sheetLayouts_data();
    void sheetLayouts();
    // A sheet whose data file is missing, cut short or no sound is refused
    // with a reason that names the file, and nothing stays open.
    void sheetFaultsRefused_data();
    void sheetFaultsRefused();

private:
    // Returns a device that has already opened the d:: disc, or null; a failure's reason goes to
    // the log so the caller's QVERIFY has context.
    std::unique_ptr<MediaDevice> openDevice();
    // Writes the data files and the sheet into the prefix's cd folder, then points d:: at the
    // sheet instead of the default image.
    void writeImage(const QString& sheetName, const QByteArray& sheet, const ImageFiles& files);
    // The tone heard for 100 ms from a position (0: silence).
    static double toneAt(gb::AudioProducer& producer, qint64 ms, bool* silent);
    // Rebuilt in init and dropped in cleanup, so its lifetime is one test function.
    std::unique_ptr<TempPrefix> prefix_;
    // The three-track image written by init; sheetLayouts and sheetFaultsRefused replace its link
    // with their own sheet.
    CdImage image_;
};

void TestCdAudio::initTestCase() {
    // Chooses the fake sink once, before any test creates a device, so playback in these tests
    // does not depend on a sound device.
    gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
}

void TestCdAudio::init() {
    // A new prefix for each test; the previous one was released in cleanup.
    prefix_ = std::make_unique<TempPrefix>();
    fs::create_directories(prefix_->prefix() / "cd");
    // The rows that follow assume the result is a 9000 ms disc with tracks starting at 0, 3000 and
    // 6000 ms (see openReadsTable and movingCommands_data).
    image_ = gbtest::writeCdImage(prefix_->prefix() / "cd", QStringLiteral("disc"), {3, 3, 3});
    // The d:: link is the only way the device finds its disc; noDriveRefused removes it from the
    // prefix's dosdevices folder.
    prefix_->link(QStringLiteral("d::"), image_.cue);
}

void TestCdAudio::cleanup() {
    // Releases the prefix, so the next init starts from nothing.
    prefix_.reset();
}

std::unique_ptr<MediaDevice> TestCdAudio::openDevice() {
    // This can return null, and the caller's QVERIFY(device) reports that case.
    auto device = gb::createCdAudioDevice();
    if (!device)
        return nullptr;
    // An empty name: the device reaches its disc through the d:: link, not through the argument.
    const gb::Status s = device->open(QString());
    // A Status tests false on failure. Logging its reason here keeps the cause visible, because
    // callers see only the null.
    if (!s) {
        qWarning() << s.reason();
        return nullptr;
    }
    return device;
}

void TestCdAudio::openReadsTable() {
    auto device = openDevice();
    QVERIFY(device);
    QCOMPARE(device->type(), QStringLiteral("cdaudio"));
    QCOMPARE(device->trackCount(), 3);
    // Compared with the image's own record and also with the fixed 9000 ms, so a generator and a
    // device that drift together still fail.
    QCOMPARE(device->lengthMs(), image_.lengthMs);
    QCOMPARE(device->lengthMs(), 9000);
    QCOMPARE(device->positionMs(), 0);
    QCOMPARE(device->currentTrack(), 1);
    QCOMPARE(device->mode(), MediaDevice::Mode::Stopped);
    // Open on a device that is already open fails and leaves the loaded table as it was.
    QVERIFY(!device->open(QString())); // a second Open is refused
    QCOMPARE(device->trackCount(), 3);
}

void TestCdAudio::trackStartsHoldTheirAudio_data() {
    QTest::addColumn<int>("track");
    QTest::newRow("track 1") << 1;
    QTest::newRow("track 2") << 2;
    QTest::newRow("track 3") << 3;
}

void TestCdAudio::trackStartsHoldTheirAudio() {
    QFETCH(int, track);
    auto device = openDevice();
    QVERIFY(device);
    // trackStartMs is indexed from 0, while track numbers start at 1.
    const qint64 start = image_.trackStartMs[track - 1];
    QVERIFY(device->seek(start));
    QCOMPARE(device->positionMs(), start);
    QCOMPARE(device->currentTrack(), track);
    // For example, track 2 starts at 3000 ms, so seeking to 2999 must report track 1.
    if (track > 1) { // the last millisecond before belongs to the track before
        QVERIFY(device->seek(start - 1));
        QCOMPARE(device->currentTrack(), track - 1);
    }

    // The samples the output is fed from there: this track's tone, not its
    // neighbour's.
    auto disc = gb::openDisc();
    QVERIFY2(disc, qPrintable(disc.reason()));
    auto producer = gb::createCdProducer(disc->reader, disc->table);
    bool silent = true;
    // toneAt returns -1 when it cannot read a full 100 ms, and that fails the 30 Hz check below.
    const double tone = toneAt(*producer, start, &silent);
    QVERIFY2(std::abs(tone - gbtest::cdTrackTone(track)) < 30, qPrintable(QString::number(tone)));
}

void TestCdAudio::movingCommands_data() {
    QTest::addColumn<qint64>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("track");
    // 5500 is well inside track 2 (3000 to 6000), so Prev returns to 3000. Compare 3500 on the
    // next row, 500 ms in, which counts as near the start.
    QTest::newRow("prev inside track 2") << qint64(5500) << "prev" << true << qint64(3000) << 2;
    QTest::newRow("prev near start of track 2") << qint64(3500) << "prev" << true << qint64(0) << 1;
    // Track 1 has no track before it, so Prev near its start stays at 0 and still succeeds.
    QTest::newRow("prev near start of track 1") << qint64(500) << "prev" << true << qint64(0) << 1;
    QTest::newRow("next from track 1") << qint64(1200) << "next" << true << qint64(3000) << 2;
    QTest::newRow("next from track 2") << qint64(3000) << "next" << true << qint64(6000) << 3;
    // Next on the last track fails, and the position stays at 7000.
    QTest::newRow("next on the last track") << qint64(7000) << "next" << false << qint64(7000) << 3;
    // Back moves 5000 ms: 7000 - 5000 = 2000, which lies in track 1.
    QTest::newRow("back") << qint64(7000) << "back" << true << qint64(2000) << 1;
    // 1000 - 5000 would be negative, so the position stops at 0.
    QTest::newRow("back at the start") << qint64(1000) << "back" << true << qint64(0) << 1;
    // Step from 1000 gives 6000, exactly track 3's start.
    QTest::newRow("step") << qint64(1000) << "step" << true << qint64(6000) << 3;
    // 8000 + 5000 passes the 9000 ms end, so the position stops at 9000, and that end still counts
    // as track 3.
    QTest::newRow("step at the end") << qint64(8000) << "step" << true << qint64(9000) << 3;
}

void TestCdAudio::movingCommands() {
    QFETCH(qint64, from);
    QFETCH(QString, command);
    QFETCH(bool, succeeds);
    QFETCH(qint64, to);
    QFETCH(int, track);
    auto device = openDevice();
    QVERIFY(device);
    QVERIFY(device->seek(from));
    // Any command string other than prev, next or back falls through to step.
    gb::Status s = command == QLatin1String("prev")   ? device->previous()
                   : command == QLatin1String("next") ? device->next()
                   : command == QLatin1String("back") ? device->back()
                                                      : device->step();
    QCOMPARE(s.ok(), succeeds);
    QCOMPARE(device->positionMs(), to);
    QCOMPARE(device->currentTrack(), track);
    // None of the moving commands starts playback.
    QCOMPARE(device->mode(), MediaDevice::Mode::Stopped);
}

void TestCdAudio::playStopKeepsPosition() {
    auto device = openDevice();
    QVERIFY(device);
    // 200 ms before track 2 begins at 3000, so reaching 3100 below means playback crossed the
    // boundary.
    QVERIFY(device->seek(2800));
    QVERIFY(device->play());
    QCOMPARE(device->mode(), MediaDevice::Mode::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(device->positionMs() >= 3100, 5000);
    QCOMPARE(device->currentTrack(), 2); // the disc has moved on into track 2
    QVERIFY(device->stop());
    QCOMPARE(device->mode(), MediaDevice::Mode::Stopped);
    const qint64 stopped = device->positionMs();
    QTest::qWait(200);
    QCOMPARE(device->positionMs(), stopped);
    QVERIFY(device->play());
    QTRY_VERIFY_WITH_TIMEOUT(device->positionMs() > stopped + 100, 5000);
    // The upper bound shows that Play went on from the stop point, and did not jump ahead.
    QVERIFY(device->positionMs() < stopped + 3000);
}

void TestCdAudio::ejectRemovesDisc() {
    auto device = openDevice();
    QVERIFY(device);
    QVERIFY(device->seek(4000));
    QVERIFY(device->play());
    // The spy is made after Play, so it counts only the mode changes that Eject causes.
    QSignalSpy changed(device.get(), &MediaDevice::modeChanged);
    QVERIFY(device->eject());
    QVERIFY(changed.count() > 0);
    QCOMPARE(device->mode(), MediaDevice::Mode::NotReady);
    QCOMPARE(device->trackCount(), 0);
    QCOMPARE(device->currentTrack(), 0);
    QCOMPARE(device->lengthMs(), 0);
    const gb::Status play = device->play();
    QVERIFY(!play);
    QVERIFY(play.reason().contains(QLatin1String("no disc")));
    QCOMPARE(device->mode(), MediaDevice::Mode::NotReady);
    QVERIFY(!device->next());
    QVERIFY(!device->previous());
    QVERIFY(!device->eject());
    // Open still fails after Eject, because the device is open without a disc; only Close followed
    // by Open reloads the table.
    QVERIFY(!device->open(QString())); // still open, only without a disc
    device->close();
    QCOMPARE(device->mode(), MediaDevice::Mode::NotOpen);
    QVERIFY(device->open(QString()));
    QCOMPARE(device->trackCount(), 3);
    // The reopened disc starts again at 0, not at the 4000 ms it had reached before Eject.
    QCOMPARE(device->positionMs(), 0);
}

void TestCdAudio::badImagesRefused_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("bin missing") << "remove bin"
                                 << "missing";
    // "cut <ms>" shortens the bin to that many milliseconds of audio; 4000 ms falls inside track
    // 2.
    QTest::newRow("bin cut inside track 2") << "cut 4000"
                                            << "cut short";
    // 8000.5 ms is 600.0375 sectors, which is 1411288 bytes: 88 bytes past sector 600's boundary
    // (1411200).
    QTest::newRow("bin cut inside a sector") << "cut 8000.5"
                                             << "cut short";
    QTest::newRow("bin empty") << "cut 0"
                               << "cut short";
    QTest::newRow("sheet without tracks") << "sheet garbage"
                                          << "CD image";
    // The link points to a sheet that was never written.
    QTest::newRow("link to nothing") << "dangling link"
                                     << "does not exist";
    QTest::newRow("link to a folder") << "folder link"
                                      << "folder";
    QTest::newRow("link to another file") << "text link"
                                          << "neither a CD drive nor a CD image";
}

void TestCdAudio::badImagesRefused() {
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    const QString bin = QString::fromStdString(image_.bin.string());
    if (damage == QLatin1String("remove bin")) {
        QVERIFY(QFile::remove(bin));
    } else if (damage.startsWith(QLatin1String("cut "))) {
        const double ms = damage.mid(4).toDouble();
        // 75 sectors per second and 2352 bytes per sector; 4000 ms gives 300 sectors, 705600
        // bytes. The cast truncates the fractional byte.
        const qint64 bytes = qint64(ms * 75 / 1000 * 2352);
        fs::resize_file(image_.bin, std::uintmax_t(bytes));
    } else if (damage == QLatin1String("sheet garbage")) {
        QFile cue(QString::fromStdString(image_.cue.string()));
        QVERIFY(cue.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // INDEX comes before any TRACK, with an impossible time, and TRACK has no number or type.
        cue.write("FILE \"disc.bin\" BINARY\r\n  INDEX 01 99:99:99\r\nTRACK\r\n");
    } else if (damage == QLatin1String("dangling link")) {
        prefix_->link(QStringLiteral("d::"), prefix_->prefix() / "cd" / "gone.cue");
    } else if (damage == QLatin1String("folder link")) {
        prefix_->link(QStringLiteral("d::"), prefix_->prefix() / "cd");
    } else if (damage == QLatin1String("text link")) {
        // Points d:: at a plain text file made by writeC, which is neither a sheet nor a drive.
        prefix_->link(QStringLiteral("d::"), prefix_->writeC(QStringLiteral("notes.txt"), "hello"));
    }
    // The device is created directly rather than through openDevice, whose null return would hide
    // the Status this test reads.
    auto device = gb::createCdAudioDevice();
    QVERIFY(device);
    const gb::Status s = device->open(QString());
    // open() fails, and each row's reason text has to appear in the Status.
    QVERIFY(!s);
    QVERIFY2(s.reason().contains(reason), qPrintable(s.reason()));
    QCOMPARE(device->mode(), MediaDevice::Mode::NotOpen);
    QCOMPARE(device->trackCount(), 0);
    QCOMPARE(device->lengthMs(), 0);
    QVERIFY(!device->play());
}

void TestCdAudio::noDriveRefused() {
    // libcdio returns a heap string naming the system's default drive, or null when there is none;
    // it is released with std::free.
    char* system = cdio_get_default_device(nullptr);
    const bool hasDrive = system != nullptr;
    std::free(system);
    // With a real drive present, the device would find it, and the refusal could not be checked.
    if (hasDrive)
        QSKIP("This machine has a CD drive of its own.");
    // Removes the drive link that init made, so no image can stand in for a drive.
    fs::remove(prefix_->prefix() / "dosdevices" / "d::");
    auto device = gb::createCdAudioDevice();
    const gb::Status s = device->open(QString());
    QVERIFY(!s);
    QCOMPARE(s.reason(), QStringLiteral("No CD drive was found."));
    QCOMPARE(device->mode(), MediaDevice::Mode::NotOpen);
}

void TestCdAudio::tableChecks_data() {
    using T = DiscTable::Track;
    using Tracks = std::vector<T>;
    QTest::addColumn<Tracks>("tracks");
    QTest::addColumn<qint64>("leadout");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("firstAudio");
    QTest::addColumn<qint64>("lengthMs");
    // Tracks are {number, start sector, audio}; a leadout of 675 sectors at 75 per second gives 9
    // s, 9000 ms.
    QTest::newRow("three audio tracks") << Tracks{{1, 0, true}, {2, 225, true}, {3, 450, true}}
                                        << qint64(675) << true << 1 << qint64(9000);
    // Track 3 starts at sector 450, past the 300-sector leadout.
    QTest::newRow("track past the data") << Tracks{{1, 0, true}, {2, 225, true}, {3, 450, true}}
                                         << qint64(300) << false << 1 << qint64(0);
    QTest::newRow("tracks out of order") << Tracks{{1, 0, true}, {2, 450, true}, {3, 225, true}}
                                         << qint64(675) << false << 1 << qint64(0);
    QTest::newRow("negative start")
        << Tracks{{1, -10, true}} << qint64(675) << false << 1 << qint64(0);
    QTest::newRow("no tracks") << Tracks{} << qint64(0) << false << 0 << qint64(0);
    // Audio runs from track 2's sector 300 to the 600 leadout: 300 sectors, 4000 ms.
    QTest::newRow("data track first") << Tracks{{1, 0, false}, {2, 300, true}, {3, 450, true}}
                                      << qint64(600) << true << 2 << qint64(4000);
    // The data track at 300 ends the audio range, so only sectors 0 to 300 count: 4000 ms, even
    // though the leadout is 600.
    QTest::newRow("data track last") << Tracks{{1, 0, true}, {2, 150, true}, {3, 300, false}}
                                     << qint64(600) << true << 1 << qint64(4000);
    // A table of data only still fits, but it has no first audio track, and the test reports that
    // as 0.
    QTest::newRow("data only") << Tracks{{1, 0, false}} << qint64(600) << true << 0 << qint64(0);
}

void TestCdAudio::tableChecks() {
    using Tracks = std::vector<DiscTable::Track>;
    QFETCH(Tracks, tracks);
    QFETCH(qint64, leadout);
    QFETCH(bool, fits);
    QFETCH(int, firstAudio);
    QFETCH(qint64, lengthMs);
    const DiscTable table(tracks, leadout);
    // An empty result from check() means the table fits.
    QCOMPARE(table.check().isEmpty(), fits);
    QCOMPARE(table.firstAudioTrack(), firstAudio);
    // Lengths and positions are checked only for tables that fit and hold audio.
    if (!fits || firstAudio == 0)
        return;
    QCOMPARE(table.lengthMs(), lengthMs);
    // Position 0 is the start of the audio range, so it belongs to the first audio track, not to a
    // data track before it.
    QCOMPARE(table.trackAt(0), firstAudio);
    // The end position counts as the last audio track, just as Step at the end of the disc leaves
    // track 3 current.
    QCOMPARE(table.trackAt(table.lengthMs()), table.lastAudioTrack());
    for (const auto& t : tracks) {
        // Each track's start sector is audio exactly when the track is.
        QCOMPARE(table.isAudioSector(t.lsn), t.audio);
        if (t.audio)
            QCOMPARE(table.trackAt(table.trackStartMs(t.number)), t.number);
    }
}

void TestCdAudio::writeImage(const QString& sheetName, const QByteArray& sheet,
                             const ImageFiles& files) {
    const fs::path folder = prefix_->prefix() / "cd";
    for (const ImageFile& f : files) {
        // The name may hold a subfolder, which is created below.
        const fs::path path = folder / f.name.toStdString();
        fs::create_directories(path.parent_path());
        QByteArray bytes;
        if (f.format == QLatin1String("le") || f.format == QLatin1String("be")) {
            bytes = gbtest::cdRawAudio(f.pieces, f.format == QLatin1String("be"));
        } else if (f.format == QLatin1String("data")) {
            qint64 frames = 0;
            for (const auto& piece : f.pieces)
                frames += piece.second;
            // 588 frames make one sector (44100 / 75). For example, 4 s is 176400 frames, so 300
            // sectors, 614400 bytes. A partial sector is dropped, and a file under 588 frames gets
            // no bytes, so it is never written.
            bytes = QByteArray(qsizetype(frames / 588 * 2048), '\x55');
        } else if (f.format == QLatin1String("junk")) {
            // Bytes of text that any sound-file reader should reject.
            bytes = QByteArray(5000, 'j');
        } else {
            const bool cd = f.format == QLatin1String("wav");
            gbtest::TonePieces atRate = f.pieces;
            // The frame counts are given at 44.1 kHz, so at 22.05 kHz they are halved: 2 s stays 2
            // s, 44100 frames.
            if (!cd)
                for (auto& piece : atRate)
                    piece.second /= 2;
            QVERIFY(gbtest::writeCdWave(path, atRate, cd ? 44100 : 22050, cd ? 2 : 1,
                                        cd ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8));
        }
        // The WAVE branch has already written its own file and leaves bytes empty, so it is
        // skipped here.
        if (!bytes.isEmpty()) {
            QFile out(QString::fromStdString(path.string()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        // The cut comes after writing, whatever the format.
        if (f.keepBytes >= 0)
            fs::resize_file(path, std::uintmax_t(f.keepBytes));
    }
    const fs::path sheetPath = folder / sheetName.toStdString();
    QFile out(QString::fromStdString(sheetPath.string()));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(sheet);
    // Replaces init's link, so the next Open reads this sheet.
    prefix_->link(QStringLiteral("d::"), sheetPath);
}

double TestCdAudio::toneAt(gb::AudioProducer& producer, qint64 ms, bool* silent) {
    // 100 ms at 44.1 kHz; the buffer holds two channels per frame.
    constexpr qint64 kWindow = 4410;
    std::vector<float> frames(2 * kWindow);
    qint64 got = 0;
    // Milliseconds become frames: 2500 ms is frame 110250.
    if (producer.seekToFrame(ms * 44100 / 1000)) {
        while (got < kWindow) {
            // The producer may return fewer frames than asked for, so the loop keeps going until
            // the window is full or no frames come back.
            const qint64 n = producer.render(frames.data() + 2 * got, kWindow - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    *silent = std::all_of(frames.begin(), frames.begin() + 2 * got, [](float v) { return v == 0; });
    // A short read returns -1, which can never match a tone.
    return got == kWindow ? gbtest::measureTone(frames.data(), got) : -1;
}

void TestCdAudio::sheetLayouts_data() {
    using gbtest::TonePieces;
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<ImageFiles>("files");
    QTest::addColumn<QList<qint64>>("starts"); // ms, first track to last
    QTest::addColumn<qint64>("length");
    QTest::addColumn<Probes>("probes");
    const qint64 s = kSecond;

    // The sheet is named disc.cue but its FILE names "Track 01.bin". INDEX 01 00:02:00 is 2 s, so
    // track 2 starts at 2000 ms, and the probes sit 100 ms either side of that.
    QTest::newRow("FILE names a data file unlike the sheet")
        << "disc.cue"
        << QByteArray(
               "FILE \"Track 01.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
               "  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n")
        << ImageFiles{file("Track 01.bin", "le", {{1, 2 * s}, {2, 2 * s}})}
        << QList<qint64>{0, 2000} << qint64(4000) << Probes{{1900, 1}, {2000, 2}};
    // Files of 2, 1 and 2 s follow each other, so the tracks start at 0, 2000 and 3000 ms, and the
    // disc lasts 5000 ms.
    QTest::newRow("one FILE per track")
        << "disc.cue"
        << QByteArray("FILE \"01.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      "FILE \"02.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                      "FILE \"03.bin\" BINARY\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n")
        << ImageFiles{file("01.bin", "le", {{1, 2 * s}}), file("02.bin", "le", {{2, s}}),
                      file("03.bin", "le", {{3, 2 * s}})}
        << QList<qint64>{0, 2000, 3000} << qint64(5000)
        << Probes{{1900, 1}, {2000, 2}, {2900, 2}, {3000, 3}, {4900, 3}};
    // Track 1's own pregap lies before the disc's first position; track
    // 2's plays at the end of track 1.
    QTest::newRow("pregaps in the file (INDEX 00)")
        << "disc.cue"
        << QByteArray(
               "REM GENRE Test\nFILE \"Album.bin\" BINARY\n TRACK 01 AUDIO\n  TITLE \"One\"\n"
               "  INDEX 00 00:00:00\n  INDEX 01 00:01:00\n TRACK 02 AUDIO\n"
               "  INDEX 00 00:03:00\n  INDEX 01 00:04:00\n")
        << ImageFiles{file("Album.bin", "le", {{9, s}, {1, 2 * s}, {9, s}, {2, 2 * s}})}
        << QList<qint64>{0, 3000} << qint64(5000) << Probes{{0, 1}, {2500, 9}, {3000, 2}};
    // 01.bin holds 2 s of tone 1, then 1 s of tone 9 that INDEX 00 marks as track 2's pregap.
    // Track 2 starts at the head of 02.bin, 3000 ms, and 2500 ms plays tone 9.
    QTest::newRow("pregap in the file before (INDEX 00 and 01 in two files)")
        << "disc.cue"
        << QByteArray("FILE \"01.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n  INDEX 00 00:02:00\nFILE \"02.bin\" BINARY\n"
                      "  INDEX 01 00:00:00\n")
        << ImageFiles{file("01.bin", "le", {{1, 2 * s}, {9, s}}),
                      file("02.bin", "le", {{2, 2 * s}})}
        << QList<qint64>{0, 3000} << qint64(5000) << Probes{{1900, 1}, {2500, 9}, {3000, 2}};
    // PREGAP adds 1 s that no file holds, so INDEX 01 at 2 s in the file lands at 3000 ms on the
    // disc. The 4 s file plus 1 s gives 5000 ms, and 2500 ms is silent.
    QTest::newRow("PREGAP: silence that no file holds")
        << "disc.cue"
        << QByteArray("FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n  PREGAP 00:01:00\n  INDEX 01 00:02:00\n")
        << ImageFiles{file("disc.bin", "le", {{1, 2 * s}, {2, 2 * s}})} << QList<qint64>{0, 3000}
        << qint64(5000) << Probes{{1900, 1}, {2500, 0}, {3000, 2}};
    // 2 s and 300 frames: the last sector is padded with silence, and
    // track 2 starts on the sector after it (151 sectors).
    QTest::newRow("WAVE files, one per track, not whole sectors")
        << "disc.cue"
        << QByteArray("FILE \"01.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      "FILE \"02.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n")
        << ImageFiles{file("01.wav", "wav", {{1, 2 * s + 300}}),
                      file("02.wav", "wav", {{2, 2 * s}})}
        << QList<qint64>{0, 2014} << qint64(4013) << Probes{{1900, 1}, {2014, 2}, {3900, 2}};
    // Stored as 22050 frames per second of 8-bit mono; the track starts and lengths still read as
    // whole seconds.
    QTest::newRow("WAVE file of 8-bit mono at 22.05 kHz")
        << "disc.cue"
        << QByteArray("FILE \"disc.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n  INDEX 01 00:02:00\n")
        << ImageFiles{file("disc.wav", "wav22", {{1, 2 * s}, {2, 2 * s}})} << QList<qint64>{0, 2000}
        << qint64(4000) << Probes{{1900, 1}, {2000, 2}};
    // MOTOROLA marks big-endian samples, and the "be" format writes them.
    QTest::newRow("MOTOROLA: big-endian samples")
        << "disc.cue"
        << QByteArray("FILE \"disc.bin\" MOTOROLA\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n  INDEX 01 00:02:00\n")
        << ImageFiles{file("disc.bin", "be", {{1, 2 * s}, {2, 2 * s}})} << QList<qint64>{0, 2000}
        << qint64(4000) << Probes{{1900, 1}, {2000, 2}};
    // The first name is unquoted and holds a space, so the name runs up to the file type word.
    QTest::newRow("unquoted names, one with a space")
        << "disc.cue"
        << QByteArray("FILE my disc.bin BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      "FILE two.bin BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n")
        << ImageFiles{file("my disc.bin", "le", {{1, 2 * s}}), file("two.bin", "le", {{2, s}})}
        << QList<qint64>{0, 2000} << qint64(3000) << Probes{{1900, 1}, {2000, 2}};
    // Neither the sheet's letter case nor its backslash matches the files, which lie in a rips
    // subfolder.
    QTest::newRow("names in another letter case")
        << "disc.cue"
        << QByteArray("FILE \"TRACK01.BIN\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      "FILE \"Rips\\track02.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n")
        << ImageFiles{file("Track01.bin", "le", {{1, 2 * s}}),
                      file("rips/Track02.BIN", "le", {{2, s}})}
        << QList<qint64>{0, 2000} << qint64(3000) << Probes{{1900, 1}, {2000, 2}};
    // Sheets from other systems: UTF-16 with a byte order mark, and
    // Latin-1 names for files named in UTF-8 here.
    const QString utf16 = QStringLiteral("FILE \"Caf\u00E9.bin\" BINARY\r\n TRACK 01 AUDIO\r\n"
                                         "  INDEX 01 00:00:00\r\n");
    // The FF FE byte order mark comes first, then the string's UTF-16 code units.
    QTest::newRow("UTF-16 sheet") << "disc.cue"
                                  << QByteArray("\xFF\xFE") +
                                         QByteArray(reinterpret_cast<const char*>(utf16.utf16()),
                                                    utf16.size() * 2)
                                  << ImageFiles{file(QStringLiteral("Caf\u00E9.bin"), "le",
                                                     {{1, 2 * s}})}
                                  << QList<qint64>{0} << qint64(2000) << Probes{{1000, 1}};
    // \xE9 is é in Latin-1, while the file on disk is named in UTF-8.
    QTest::newRow("Latin-1 sheet")
        << "disc.cue"
        << QByteArray("FILE \"Caf\xE9 1.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n")
        << ImageFiles{file(QStringLiteral("Caf\u00E9 1.bin"), "le", {{1, 2 * s}})}
        << QList<qint64>{0} << qint64(2000) << Probes{{1000, 1}};
    // 2048-byte data sectors: 300 of them, then the audio file.
    QTest::newRow("data track in a file of its own")
        << "disc.cue"
        << QByteArray("FILE \"data.bin\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
                      "FILE \"audio.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 03 AUDIO\n  INDEX 01 00:02:00\n")
        << ImageFiles{file("data.bin", "data", {{0, 4 * s}}),
                      file("audio.bin", "le", {{1, 2 * s}, {2, 2 * s}})}
        << QList<qint64>{0, 0, 2000} << qint64(4000) << Probes{{0, 1}, {1900, 1}, {2000, 2}};
    // Track 1 takes 2 s from offset 0. Track 2 adds a 1 s PREGAP, then plays the file from 2 s on,
    // so it starts at 3000 ms. The quoted "}" in the CD-TEXT title must not end the block.
    QTest::newRow("toc: big-endian data file, PREGAP, comments and CD-TEXT")
        << "disc.toc"
        << QByteArray("CD_DA\n\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n"
                      "  LANGUAGE 0 { TITLE \"A } in a title\" }\n}\n\n"
                      "// Track 1\nTRACK AUDIO\nNO COPY\nTWO_CHANNEL_AUDIO\n"
                      "FILE \"disc.bin\" 0 00:02:00\n\n"
                      "// Track 2\nTRACK AUDIO\nPREGAP 00:01:00\nFILE \"disc.bin\" 00:02:00\n")
        << ImageFiles{file("disc.bin", "be", {{1, 2 * s}, {2, 2 * s}})} << QList<qint64>{0, 3000}
        << qint64(5000) << Probes{{1900, 1}, {2500, 0}, {3000, 2}};
    // Track 2: a second of silence and two seconds of a little-endian file
    // (SWAP), taken by sample count, then START one second in.
    QTest::newRow("toc: WAVE file, SILENCE, START, sample counts, SWAP")
        << "disc.toc"
        << QByteArray("CD_DA\nTRACK AUDIO\nAUDIOFILE \"one.wav\" 0\n"
                      "TRACK AUDIO\nSILENCE 44100\nFILE \"two.raw\" SWAP 0 88200\nSTART 00:01:00\n")
        << ImageFiles{file("one.wav", "wav", {{1, 2 * s}}),
                      file("two.raw", "le", {{2, 2 * s}, {3, s}})}
        << QList<qint64>{0, 3000} << qint64(5000)
        << Probes{{1900, 1}, {2500, 0}, {3000, 2}, {4900, 2}};
}

void TestCdAudio::sheetLayouts() {
    QFETCH(QString, sheetName);
    QFETCH(QByteArray, sheet);
    QFETCH(ImageFiles, files);
    QFETCH(QList<qint64>, starts);
    QFETCH(qint64, length);
    QFETCH(Probes, probes);
    writeImage(sheetName, sheet, files);

    auto device = openDevice();
    QVERIFY(device);
    // The device's table has to agree with the expected starts before the table itself is checked.
    QCOMPARE(device->trackCount(), starts.size());
    QCOMPARE(device->lengthMs(), length);

    // A handle apart from the device, for reading the table and the samples directly.
    auto disc = gb::openDisc();
    QVERIFY2(disc, qPrintable(disc.reason()));
    const DiscTable& table = disc->table;
    // Track numbers run without gaps from firstTrack to lastTrack.
    QCOMPARE(table.lastTrack() - table.firstTrack() + 1, starts.size());
    for (int i = 0; i < starts.size(); ++i)
        QCOMPARE(table.trackStartMs(table.firstTrack() + i), starts[i]);
    auto producer = gb::createCdProducer(disc->reader, table);
    for (const auto& [ms, track] : probes) {
        bool silent = false;
        const double tone = toneAt(*producer, ms, &silent);
        const QString at = QStringLiteral("at %1 ms: %2 Hz").arg(ms).arg(tone);
        // Track 0 in a probe means silence is expected.
        if (track == 0)
            QVERIFY2(silent, qPrintable(at));
        else
            QVERIFY2(!silent && std::abs(tone - gbtest::cdTrackTone(track)) < 30, qPrintable(at));
    }
}

void TestCdAudio::sheetFaultsRefused_data() {
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<ImageFiles>("files");
    QTest::addColumn<QStringList>("reason"); // each part must be in it
    const qint64 s = kSecond;
    // Two files with one track each, shared by the first three rows.
    const QByteArray perTrack("FILE \"01.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                              "FILE \"02.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
    QTest::newRow("second data file missing")
        << "disc.cue" << perTrack << ImageFiles{file("01.bin", "le", {{1, s}})}
        << QStringList{"\"02.bin\"", "missing"};
    // 2352 * 10 + 7 = 23527 bytes: ten whole sectors and 7 bytes more.
    QTest::newRow("second data file cut inside a sector")
        << "disc.cue" << perTrack
        << ImageFiles{file("01.bin", "le", {{1, s}}), file("02.bin", "le", {{2, s}}, 2352 * 10 + 7)}
        << QStringList{"\"02.bin\"", "cut short", "whole sectors"};
    QTest::newRow("second data file empty")
        << "disc.cue" << perTrack
        << ImageFiles{file("01.bin", "le", {{1, s}}), file("02.bin", "le", {{2, s}}, 0)}
        << QStringList{"\"02.bin\"", "cut short", "empty"};
    // The file holds 4 s, but track 2 is placed at 5 s.
    QTest::newRow("track starting past the end of its file")
        << "disc.cue"
        << QByteArray("FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n  INDEX 01 00:05:00\n")
        << ImageFiles{file("disc.bin", "le", {{1, 4 * s}})}
        << QStringList{"\"disc.bin\"", "cut short", "track 2"};
    QTest::newRow("WAVE file that is no sound")
        << "disc.cue" << QByteArray("FILE \"01.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n")
        << ImageFiles{file("01.wav", "junk", {})} << QStringList{"\"01.wav\"", "not a sound"};
    // No files are written, only the sheet.
    QTest::newRow("toc: data file missing")
        << "other.toc" << QByteArray("CD_DA\nTRACK AUDIO\nFILE \"gone.bin\" 0\n") << ImageFiles{}
        << QStringList{"\"gone.bin\"", "missing"};
    // The sheet asks for 5 s from a file that holds 4 s.
    QTest::newRow("toc: file shorter than the length given")
        << "disc.toc" << QByteArray("CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" 0 00:05:00\n")
        << ImageFiles{file("disc.bin", "be", {{1, 4 * s}})}
        << QStringList{"\"disc.bin\"", "cut short", "track 1"};
    // A cue-style sheet under a .toc name has to fail on its first line.
    QTest::newRow("toc: not a table of contents")
        << "disc.toc" << QByteArray("FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n")
        << ImageFiles{file("disc.bin", "be", {{1, s}})} << QStringList{"damaged", "line 1"};
}

void TestCdAudio::sheetFaultsRefused() {
    QFETCH(QString, sheetName);
    QFETCH(QByteArray, sheet);
    QFETCH(ImageFiles, files);
    QFETCH(QStringList, reason);
    writeImage(sheetName, sheet, files);
    // The device is created directly so that the failing Status can be read.
    auto device = gb::createCdAudioDevice();
    const gb::Status s = device->open(QString());
    QVERIFY(!s);
    // Each listed part has to appear in the reason, including the quoted file name.
    for (const QString& part : reason)
        QVERIFY2(s.reason().contains(part), qPrintable(s.reason()));
    QCOMPARE(device->mode(), MediaDevice::Mode::NotOpen);
    QCOMPARE(device->trackCount(), 0);
    QVERIFY(!device->play());
}

// Creates the application object and runs each private slot, with init and cleanup around each
// test function.
QTEST_MAIN(TestCdAudio)
#include "test_cdaudio.moc"
