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
    // The clean file written for the synthesizer has every channel event
    // with its status byte, exact track lengths and an end of track, and
    // reads back to the same song.
    void cleanFileReadsBackTheSame_data();
    void cleanFileReadsBackTheSame();
    // Whether a note sounds before the end, and whether damage ended a track.
    void notesAndDamage_data();
    void notesAndDamage();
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

namespace {

// Walks a clean Standard MIDI File strictly, as the synthesizer's reader
// does: the header is six bytes, each track chunk ends exactly with its end
// of track, every channel event has its own status byte, every tempo is
// three bytes, and nothing is left over. Returns what is wrong, or "".
QString strictProblems(const QByteArray& smf) {
    const auto* d = reinterpret_cast<const uchar*>(smf.constData());
    auto be = [&](qsizetype at, int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | d[at + i];
        return v;
    };
    if (!smf.startsWith("MThd") || be(4, 4) != 6)
        return QStringLiteral("header");
    if (qint16(be(12, 2)) <= 0)
        return QStringLiteral("not ticks per quarter note");
    const quint32 tracks = be(10, 2);
    qsizetype pos = 14;
    for (quint32 t = 0; t < tracks; ++t) {
        if (smf.mid(pos, 4) != "MTrk")
            return QStringLiteral("track %1 missing").arg(t);
        const qsizetype end = pos + 8 + be(pos + 4, 4);
        if (end > smf.size())
            return QStringLiteral("track %1 longer than the file").arg(t);
        qsizetype p = pos + 8;
        auto varlen = [&] {
            quint32 v = 0;
            while (p < end) {
                const uchar b = d[p++];
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80))
                    break;
            }
            return v;
        };
        bool eot = false;
        while (p < end && !eot) {
            varlen();
            const uchar status = d[p++];
            if (status == 0xFF) {
                const uchar type = d[p++];
                const quint32 len = varlen();
                if ((type == 0x51 && len != 3) || (type == 0x2F && len != 0))
                    return QStringLiteral("meta %1 of %2 bytes").arg(type).arg(len);
                eot = type == 0x2F;
                p += len;
            } else if (status == 0xF0) {
                p += varlen();
            } else if (status >= 0x80 && status < 0xF0) {
                p += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            } else {
                return QStringLiteral("status byte %1 in track %2").arg(status, 2, 16).arg(t);
            }
        }
        if (!eot || p != end)
            return QStringLiteral("track %1 does not end with its end of track").arg(t);
        pos = end;
    }
    if (pos != smf.size())
        return QStringLiteral("bytes after the last track");
    return {};
}

} // namespace

void TestMidiFile::cleanFileReadsBackTheSame_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray head = midiHeader(0, 1, 100);
    const QByteArray end = raw({0x00, 0xFF, 0x2F, 0x00});
    QTest::newRow("format 0") << midiFormat0();
    QTest::newRow("format 1") << midiFormat1();
    QTest::newRow("rmi") << wrapRmid(midiFormat1());
    QTest::newRow("running status across meta") << head + midiTrack(raw({0x00, 0x90, 60, 100, 0x10, 0xFF, 0x01, 0x01,
                                                                          'x', 0x10, 62, 100, 0x10, 60, 0}) +
                                                                     end);
    QTest::newRow("running status across sysex") << head + midiTrack(raw({0x00, 0x90, 60, 100, 0x10, 0xF0, 0x02,
                                                                           0x43, 0xF7, 0x10, 62, 100}) +
                                                                      end);
    QTest::newRow("escape event") << head + midiTrack(raw({0x00, 0x90, 60, 100, 0x10, 0xF7, 0x01, 0xF8, 0x10,
                                                            0x80, 60, 0}) +
                                                       end);
    QTest::newRow("meta events of odd lengths")
        << head + midiTrack(raw({0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00, 0x00, 0xFF, 0x58, 0x03, 4, 2, 24,
                                 0x00, 0x90, 60, 100, 0x20, 0xFF, 0x2F, 0x01, 0x00}));
    QByteArray cut = midiTrack(raw({0x00, 0x90, 60, 100, 0x20, 0x80, 60, 0}) + end);
    cut.chop(2);
    QTest::newRow("cut short") << head + cut;
    QByteArray liar = midiTrack(raw({0x00, 0x90, 60, 100}) + midiVarLen(100) + raw({60, 0}));
    liar[7] = char(0x7F);
    QTest::newRow("length beyond file") << head + liar;
    QTest::newRow("missing track") << midiHeader(1, 3, 96) + midiTrack(raw({0x00, 0x90, 60, 100, 0x60, 60, 0}) + end);
    QTest::newRow("format 0 with two tracks")
        << midiHeader(0, 2, 96) + midiTrack(raw({0x00, 0x90, 60, 100, 0x60, 60, 0}) + end) +
               midiTrack(raw({0x30, 0x91, 64, 100, 0x60, 64, 0}) + end);
    QTest::newRow("smpte") << midiHeader(0, 1, (0xE7 << 8) | 40) +
                                  midiTrack(raw({0x00, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00, 0x00, 0x90, 60, 100}) +
                                            midiVarLen(1500) + raw({60, 0}) + end);
    QTest::newRow("smpte 29.97") << midiHeader(0, 1, (0xE3 << 8) | 80) +
                                        midiTrack(raw({0x00, 0x90, 60, 100}) + midiVarLen(24000) + raw({60, 0}) + end);
    // Left-out events whose deltas add up to more than one delta can hold.
    QTest::newRow("gap wider than a delta")
        << midiHeader(0, 1, 30000) + midiTrack(raw({0x00, 0x90, 60, 100}) + midiVarLen(0x0FFFFFFF) +
                                               raw({0xFF, 0x01, 0x00}) + midiVarLen(0x0FFFFFFF) +
                                               raw({0xFF, 0x01, 0x00}) + raw({0x10, 60, 0}) + end);
}

void TestMidiFile::cleanFileReadsBackTheSame() {
    QFETCH(QByteArray, bytes);
    const auto song = gb::parseMidiSong(bytes);
    QVERIFY2(song.ok(), qPrintable(song.reason()));
    const QString problems = strictProblems(song->smf);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const auto again = gb::parseMidiSong(song->smf);
    QVERIFY2(again.ok(), qPrintable(again.reason()));
    QCOMPARE(again->trackCount, song->trackCount);
    QCOMPARE(again->endTick, song->endTick);
    QCOMPARE(again->firstNoteTick, song->firstNoteTick);
    QVERIFY(!again->damaged);
    QVERIFY2(qAbs(again->lengthMs - song->lengthMs) <= song->lengthMs * 1e-5,
             qPrintable(QStringLiteral("%1 ms read back as %2 ms").arg(song->lengthMs).arg(again->lengthMs)));
    for (qint64 tick : {qint64(0), song->endTick / 3, song->endTick / 2, song->endTick})
        QVERIFY(qAbs(again->msAtTick(tick) - song->msAtTick(tick)) <= 0.01 + song->msAtTick(tick) * 1e-5);
    // The clean file is clean already: writing it again changes nothing.
    QCOMPARE(again->smf, song->smf);
}

void TestMidiFile::notesAndDamage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hasNotes");
    QTest::addColumn<bool>("damaged");
    const QByteArray head = midiHeader(0, 1, 100);
    const QByteArray end = raw({0x00, 0xFF, 0x2F, 0x00});
    QTest::newRow("notes") << midiFormat1() << true << false;
    QTest::newRow("no events") << head + midiTrack(end) << false << false;
    QTest::newRow("empty track") << head + midiTrack(QByteArray()) << false << false;
    QTest::newRow("controllers, silent notes and a long end")
        << head + midiTrack(raw({0x00, 0xC0, 0x00, 0x00, 0xB0, 0x07, 100, 0x00, 0x90, 60, 0, 0x10, 0x80, 60, 64}) +
                            midiVarLen(400) + raw({0xFF, 0x2F, 0x00}))
        << false << false;
    QTest::newRow("note at the very end") << head + midiTrack(raw({0x00, 0xFF, 0x01, 0x00, 0x40, 0x90, 60, 100}))
                                         << false << false;
    QTest::newRow("illegal events only") << head + midiTrack(raw({0x00, 0xF4, 0x00, 0xF5, 0x10, 0x3C, 0x40}) + end)
                                        << false << true;
    QTest::newRow("data bytes without a status") << head + midiTrack(raw({0x00, 0x3C, 0x40, 0x10, 0x3C, 0x00}) + end)
                                                << false << true;
    QTest::newRow("note, then damage") << head + midiTrack(raw({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xF9}))
                                      << true << true;
    // A second track's note counts.
    QTest::newRow("note in the second track")
        << midiHeader(1, 2, 100) + midiTrack(midiVarLen(200) + raw({0xFF, 0x2F, 0x00})) +
               midiTrack(raw({0x40, 0x99, 42, 1, 0x10, 42, 0}) + end)
        << true << false;
}

void TestMidiFile::notesAndDamage() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hasNotes);
    QFETCH(bool, damaged);
    const auto song = gb::parseMidiSong(bytes);
    QVERIFY2(song.ok(), qPrintable(song.reason()));
    QCOMPARE(song->hasNotes(), hasNotes);
    QCOMPARE(song->damaged, damaged);
}

QTEST_GUILESS_MAIN(TestMidiFile)
#include "test_midi_file.moc"
