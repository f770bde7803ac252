// The MIDI file reader: tempo map, exact length, RMID unwrapping and damaged
// files.
#include "platform/devices/midi_file.h"
#include "support/media_fixtures.h"

#include <QtTest>

using namespace gbtest;

namespace {
QByteArray raw(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}
} // namespace

class TestMidiFile : public QObject {
    Q_OBJECT
private slots:
    // The length walks every tempo change, in whichever track it sits, and
    // comes out the same for the bare file and its RMID wrapping.
    void lengthFollowsTempoMap_data();
    void lengthFollowsTempoMap();
    // Time and tick convert both ways across tempo changes.
    void tickAndTimeAreInverse();
    // Running status, system-exclusive events and a track cut short are read
    // without losing the events before the damage.
    void toleratesRunningStatusAndTruncation_data();
    void toleratesRunningStatusAndTruncation();
    // Files that are no MIDI song are refused with a reason.
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
};

void TestMidiFile::lengthFollowsTempoMap_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("expectedMs");
    QTest::addColumn<int>("tracks");
    QTest::newRow("format 0") << midiFormat0() << double(kMidiFormat0Ms) << 1;
    QTest::newRow("format 1") << midiFormat1() << double(kMidiFormat1Ms) << 3;
    QTest::newRow("rmi format 0") << wrapRmid(midiFormat0()) << double(kMidiFormat0Ms) << 1;
    QTest::newRow("rmi format 1") << wrapRmid(midiFormat1()) << double(kMidiFormat1Ms) << 3;
    // No tempo event: 120 bpm; 960 ticks at 480 per quarter = 1 s.
    QTest::newRow("default tempo") << midiHeader(0, 1, 480) +
                                          midiTrack(raw({0x00, 0x90, 60, 100}) + midiVarLen(960) +
                                                    raw({60, 0, 0x00, 0xFF, 0x2F, 0x00}))
                                   << 1000.0 << 1;
    // SMPTE 25 fps, 40 ticks per frame = 1000 ticks per second; 1500 ticks.
    QTest::newRow("smpte") << midiHeader(0, 1, (0xE7 << 8) | 40) +
                                  midiTrack(midiVarLen(1500) + raw({0xFF, 0x2F, 0x00}))
                           << 1500.0 << 1;
}

void TestMidiFile::lengthFollowsTempoMap() {
    QFETCH(QByteArray, bytes);
    QFETCH(double, expectedMs);
    QFETCH(int, tracks);
    const auto song = gb::parseMidiSong(bytes);
    QVERIFY2(song.ok(), qPrintable(song.reason()));
    QCOMPARE(song->trackCount, tracks);
    QVERIFY2(qAbs(song->lengthMs - expectedMs) < 0.01, qPrintable(QString::number(song->lengthMs)));
    QVERIFY(song->smf.startsWith("MThd"));
}

void TestMidiFile::tickAndTimeAreInverse() {
    const auto song = gb::parseMidiSong(midiFormat1());
    QVERIFY(song.ok());
    // 96 ticks per quarter: 600 ms/q to tick 192, 400 ms/q to 384, then 800.
    QCOMPARE(song->msAtTick(96), 600.0);
    QCOMPARE(song->msAtTick(192), 1200.0);
    QCOMPARE(song->msAtTick(288), 1600.0);
    QCOMPARE(song->msAtTick(432), 2000.0 + 400.0);
    for (qint64 tick : {0, 1, 95, 191, 192, 250, 384, 479, 480})
        QCOMPARE(song->tickAtMs(song->msAtTick(tick)), tick);
}

void TestMidiFile::toleratesRunningStatusAndTruncation_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("expectedMs");
    const QByteArray head = midiHeader(0, 1, 100); // 100 ticks = 0.5 s
    // Note on, then running-status note off 200 ticks later, a sysex, the end.
    const QByteArray events = raw({0x00, 0x90, 60, 100}) + midiVarLen(200) + raw({60, 0}) + midiVarLen(100) +
                              raw({0xF0, 0x03, 0x7E, 0x09, 0xF7}) + raw({0x00, 0xFF, 0x2F, 0x00});
    QTest::newRow("running status and sysex") << head + midiTrack(events) << 1500.0;
    // The same track cut in the middle of the sysex: ends at tick 200.
    QByteArray cut = midiTrack(events);
    cut.chop(6);
    QTest::newRow("cut short") << head + cut << 1000.0;
    // Track length claims more than the file holds.
    QByteArray liar = midiTrack(raw({0x00, 0x90, 60, 100}) + midiVarLen(100) + raw({60, 0}));
    liar[7] = char(0x7F);
    QTest::newRow("length beyond file") << head + liar << 500.0;
    // Data byte without any status ends the track there.
    QTest::newRow("no status") << head + midiTrack(midiVarLen(100) + raw({0x40, 0x40}) + midiVarLen(100) +
                                                   raw({0x90, 60, 1}))
                               << 0.0;
}

void TestMidiFile::toleratesRunningStatusAndTruncation() {
    QFETCH(QByteArray, bytes);
    QFETCH(double, expectedMs);
    const auto song = gb::parseMidiSong(bytes);
    QVERIFY2(song.ok(), qPrintable(song.reason()));
    QCOMPARE(song->lengthMs, expectedMs);
}

void TestMidiFile::refusesDamagedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("This is not music at all.\r\n");
    QTest::newRow("header only, no tracks") << midiHeader(1, 0, 96);
    QTest::newRow("short header") << QByteArray("MThd\0\0\0\6\0\0", 10);
    QTest::newRow("zero division") << midiHeader(0, 1, 0) + midiTrack(raw({0x00, 0xFF, 0x2F, 0x00}));
    QTest::newRow("format 7") << midiHeader(7, 1, 96) + midiTrack(raw({0x00, 0xFF, 0x2F, 0x00}));
    QTest::newRow("riff wave named rmi") << QByteArray("RIFF\4\0\0\0WAVE", 12);
    QTest::newRow("rmid without data") << QByteArray("RIFF\x0c\0\0\0RMIDLIST\0\0\0\0", 20);
    // A delta of 0x0FFFFFFF ticks at one tick per quarter would last years.
    QTest::newRow("absurd length") << midiHeader(0, 1, 1) +
                                          midiTrack(raw({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}) +
                                                    midiVarLen(0x0FFFFFFF) + raw({0xFF, 0x2F, 0x00}));
}

void TestMidiFile::refusesDamagedFiles() {
    QFETCH(QByteArray, bytes);
    const auto song = gb::parseMidiSong(bytes);
    QVERIFY(!song.ok());
    QVERIFY(!song.reason().isEmpty());
}

QTEST_GUILESS_MAIN(TestMidiFile)
#include "test_midi_file.moc"
