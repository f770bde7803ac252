// The cdaudio device on CD images linked as drive D:: — the track table,
// the audio at each track's start, the moving commands, eject, and images
// that are refused — and the table checks on their own.
#include "platform/devices/audio_output.h"
#include "platform/devices/cdaudio_disc.h"
#include "platform/devices/media_device.h"
#include "support/cd_image.h"
#include "support/test_env.h"

#include <cdio/cdio.h>

#include <QFile>
#include <QtTest>
#include <cstdlib>
#include <vector>

using gb::DiscTable;
using gb::MediaDevice;
using gbtest::CdImage;
using gbtest::TempPrefix;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(std::vector<DiscTable::Track>)

class TestCdAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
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

private:
    std::unique_ptr<MediaDevice> openDevice();
    std::unique_ptr<TempPrefix> prefix_;
    CdImage image_;
};

void TestCdAudio::initTestCase() {
    gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
}

void TestCdAudio::init() {
    prefix_ = std::make_unique<TempPrefix>();
    fs::create_directories(prefix_->prefix() / "cd");
    image_ = gbtest::writeCdImage(prefix_->prefix() / "cd", QStringLiteral("disc"), {3, 3, 3});
    prefix_->link(QStringLiteral("d::"), image_.cue);
}

void TestCdAudio::cleanup() {
    prefix_.reset();
}

std::unique_ptr<MediaDevice> TestCdAudio::openDevice() {
    auto device = gb::createCdAudioDevice();
    if (!device)
        return nullptr;
    const gb::Status s = device->open(QString());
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
    QCOMPARE(device->lengthMs(), image_.lengthMs);
    QCOMPARE(device->lengthMs(), 9000);
    QCOMPARE(device->positionMs(), 0);
    QCOMPARE(device->currentTrack(), 1);
    QCOMPARE(device->mode(), MediaDevice::Mode::Stopped);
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
    const qint64 start = image_.trackStartMs[track - 1];
    QVERIFY(device->seek(start));
    QCOMPARE(device->positionMs(), start);
    QCOMPARE(device->currentTrack(), track);
    if (track > 1) { // the last millisecond before belongs to the track before
        QVERIFY(device->seek(start - 1));
        QCOMPARE(device->currentTrack(), track - 1);
    }

    // The samples the output is fed from there: this track's tone, not its
    // neighbour's.
    auto disc = gb::openDisc();
    QVERIFY2(disc, qPrintable(disc.reason()));
    {
        auto producer = gb::createCdProducer(disc->cdio, disc->table);
        QVERIFY(producer->seekToFrame(start * 44100 / 1000));
        std::vector<float> frames(2 * 4410);
        qint64 got = 0;
        while (got < 4410) {
            const qint64 n = producer->render(frames.data() + 2 * got, 4410 - got);
            QVERIFY(n > 0);
            got += n;
        }
        const double tone = gbtest::measureTone(frames.data(), got);
        QVERIFY2(std::abs(tone - gbtest::cdTrackTone(track)) < 30,
                 qPrintable(QString::number(tone)));
    }
    cdio_destroy(disc->cdio);
}

void TestCdAudio::movingCommands_data() {
    QTest::addColumn<qint64>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("track");
    QTest::newRow("prev inside track 2") << qint64(5500) << "prev" << true << qint64(3000) << 2;
    QTest::newRow("prev near start of track 2") << qint64(3500) << "prev" << true << qint64(0) << 1;
    QTest::newRow("prev near start of track 1") << qint64(500) << "prev" << true << qint64(0) << 1;
    QTest::newRow("next from track 1") << qint64(1200) << "next" << true << qint64(3000) << 2;
    QTest::newRow("next from track 2") << qint64(3000) << "next" << true << qint64(6000) << 3;
    QTest::newRow("next on the last track") << qint64(7000) << "next" << false << qint64(7000) << 3;
    QTest::newRow("back") << qint64(7000) << "back" << true << qint64(2000) << 1;
    QTest::newRow("back at the start") << qint64(1000) << "back" << true << qint64(0) << 1;
    QTest::newRow("step") << qint64(1000) << "step" << true << qint64(6000) << 3;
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
    gb::Status s = command == QLatin1String("prev")   ? device->previous()
                   : command == QLatin1String("next") ? device->next()
                   : command == QLatin1String("back") ? device->back()
                                                      : device->step();
    QCOMPARE(s.ok(), succeeds);
    QCOMPARE(device->positionMs(), to);
    QCOMPARE(device->currentTrack(), track);
    QCOMPARE(device->mode(), MediaDevice::Mode::Stopped);
}

void TestCdAudio::playStopKeepsPosition() {
    auto device = openDevice();
    QVERIFY(device);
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
    QVERIFY(device->positionMs() < stopped + 3000);
}

void TestCdAudio::ejectRemovesDisc() {
    auto device = openDevice();
    QVERIFY(device);
    QVERIFY(device->seek(4000));
    QVERIFY(device->play());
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
    QVERIFY(!device->open(QString())); // still open, only without a disc
    device->close();
    QCOMPARE(device->mode(), MediaDevice::Mode::NotOpen);
    QVERIFY(device->open(QString()));
    QCOMPARE(device->trackCount(), 3);
    QCOMPARE(device->positionMs(), 0);
}

void TestCdAudio::badImagesRefused_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("bin missing") << "remove bin"
                                 << "missing";
    QTest::newRow("bin named after the FILE line only") << "rename bin"
                                                        << "must lie beside";
    QTest::newRow("bin cut inside track 2") << "cut 4000"
                                            << "cut short";
    QTest::newRow("bin cut inside a sector") << "cut 8000.5"
                                             << "cut short";
    QTest::newRow("bin empty") << "cut 0"
                               << "cut short";
    QTest::newRow("sheet without tracks") << "sheet garbage"
                                          << "CD image";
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
    } else if (damage == QLatin1String("rename bin")) {
        QFile cue(QString::fromStdString(image_.cue.string()));
        QVERIFY(cue.open(QIODevice::ReadOnly));
        QByteArray sheet = cue.readAll().replace("disc.bin", "music.bin");
        cue.close();
        QVERIFY(cue.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cue.write(sheet);
        cue.close();
        QVERIFY(QFile::rename(
            bin, QString::fromStdString((image_.bin.parent_path() / "music.bin").string())));
    } else if (damage.startsWith(QLatin1String("cut "))) {
        const double ms = damage.mid(4).toDouble();
        const qint64 bytes = qint64(ms * 75 / 1000 * 2352);
        fs::resize_file(image_.bin, std::uintmax_t(bytes));
    } else if (damage == QLatin1String("sheet garbage")) {
        QFile cue(QString::fromStdString(image_.cue.string()));
        QVERIFY(cue.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cue.write("FILE \"disc.bin\" BINARY\r\n  INDEX 01 99:99:99\r\nTRACK\r\n");
    } else if (damage == QLatin1String("dangling link")) {
        prefix_->link(QStringLiteral("d::"), prefix_->prefix() / "cd" / "gone.cue");
    } else if (damage == QLatin1String("folder link")) {
        prefix_->link(QStringLiteral("d::"), prefix_->prefix() / "cd");
    } else if (damage == QLatin1String("text link")) {
        prefix_->link(QStringLiteral("d::"), prefix_->writeC(QStringLiteral("notes.txt"), "hello"));
    }
    auto device = gb::createCdAudioDevice();
    QVERIFY(device);
    const gb::Status s = device->open(QString());
    QVERIFY(!s);
    QVERIFY2(s.reason().contains(reason), qPrintable(s.reason()));
    QCOMPARE(device->mode(), MediaDevice::Mode::NotOpen);
    QCOMPARE(device->trackCount(), 0);
    QCOMPARE(device->lengthMs(), 0);
    QVERIFY(!device->play());
}

void TestCdAudio::noDriveRefused() {
    char* system = cdio_get_default_device(nullptr);
    const bool hasDrive = system != nullptr;
    std::free(system);
    if (hasDrive)
        QSKIP("This machine has a CD drive of its own.");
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
    QTest::newRow("three audio tracks") << Tracks{{1, 0, true}, {2, 225, true}, {3, 450, true}}
                                        << qint64(675) << true << 1 << qint64(9000);
    QTest::newRow("track past the data") << Tracks{{1, 0, true}, {2, 225, true}, {3, 450, true}}
                                         << qint64(300) << false << 1 << qint64(0);
    QTest::newRow("tracks out of order") << Tracks{{1, 0, true}, {2, 450, true}, {3, 225, true}}
                                         << qint64(675) << false << 1 << qint64(0);
    QTest::newRow("negative start")
        << Tracks{{1, -10, true}} << qint64(675) << false << 1 << qint64(0);
    QTest::newRow("no tracks") << Tracks{} << qint64(0) << false << 0 << qint64(0);
    QTest::newRow("data track first") << Tracks{{1, 0, false}, {2, 300, true}, {3, 450, true}}
                                      << qint64(600) << true << 2 << qint64(4000);
    QTest::newRow("data track last") << Tracks{{1, 0, true}, {2, 150, true}, {3, 300, false}}
                                     << qint64(600) << true << 1 << qint64(4000);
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
    QCOMPARE(table.check().isEmpty(), fits);
    QCOMPARE(table.firstAudioTrack(), firstAudio);
    if (!fits || firstAudio == 0)
        return;
    QCOMPARE(table.lengthMs(), lengthMs);
    QCOMPARE(table.trackAt(0), firstAudio);
    QCOMPARE(table.trackAt(table.lengthMs()), table.lastAudioTrack());
    for (const auto& t : tracks) {
        QCOMPARE(table.isAudioSector(t.lsn), t.audio);
        if (t.audio)
            QCOMPARE(table.trackAt(table.trackStartMs(t.number)), t.number);
    }
}

QTEST_MAIN(TestCdAudio)
#include "test_cdaudio.moc"
