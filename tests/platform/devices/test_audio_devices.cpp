// The waveaudio and sequencer devices playing files the test makes, through
// the real audio output on the fake sink.
#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"
#include "platform/devices/midi_file.h"
#include "platform/devices/sequencer.h"
#include "platform/devices/soundfont.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <sndfile.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace gbtest;

namespace {

QByteArray raw(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// Drum hits (closed hi-hat, short) at ticks 0, 480, 960 and 1200 with tempo
// changes at 480 (to 240 bpm) and 960 (to 60 bpm): heard at 0, 500, 750 and
// 1250 ms; the song ends at 1750 ms. Format 0 has one track; format 1 keeps
// the tempo map in its own track.
QByteArray drumSong(int format) {
    auto tempo = [](quint32 delta, quint32 micros) {
        return midiVarLen(delta) + raw({0xFF, 0x51, 0x03, int(micros >> 16) & 0xFF, int(micros >> 8) & 0xFF,
                                        int(micros) & 0xFF});
    };
    auto hit = [](quint32 delta) {
        return midiVarLen(delta) + raw({0x99, 42, 120}) + midiVarLen(10) + raw({0x89, 42, 0});
    };
    const QByteArray end = midiVarLen(0) + raw({0xFF, 0x2F, 0x00});
    if (format == 0) {
        const QByteArray e = tempo(0, 500000) + hit(0) + tempo(470, 250000) + hit(0) + tempo(470, 1000000) +
                             hit(0) + hit(230) + midiVarLen(230) + raw({0xFF, 0x2F, 0x00});
        return midiHeader(0, 1, 480) + midiTrack(e);
    }
    const QByteArray t0 = tempo(0, 500000) + tempo(480, 250000) + tempo(480, 1000000) + end;
    const QByteArray t1 = hit(0) + hit(470) + hit(470) + hit(230) + midiVarLen(230) + raw({0xFF, 0x2F, 0x00});
    return midiHeader(1, 2, 480) + midiTrack(t0) + midiTrack(t1);
}

// Two notes (C4 from tick 0 to 480, E4 from 960 to 1440) at 480 ticks per
// quarter and 120 bpm: heard from 0 to 500 ms and from 1000 to 1500 ms; the
// song ends at 1500 ms. `style` chooses how the track is written:
// "clean": every event with its own status byte and an end of track;
// "meta": each note-on in running status continued across a text event;
// "sysex": the same across a system-exclusive event (General MIDI on);
// "cut": the end-of-track event misses its last byte (the track length
// counts it, the file ends before it);
// "long": no end of track, and the track length claims more than the file
// holds;
// "smpte": SMPTE time division (24 frames of 40 ticks a second) instead of
// ticks per quarter note;
// "missing track": the header names two tracks, the file holds one;
// "long header": the header chunk is two bytes longer than six;
// "escape": an escape event (F7) between the notes;
// "odd meta": a tempo event of four bytes and a time signature of three.
QByteArray twoNoteSong(const QString& style) {
    const QByteArray off480 = midiVarLen(480);
    const QByteArray end = midiVarLen(0) + raw({0xFF, 0x2F, 0x00});
    QByteArray e;
    if (style == QLatin1String("meta") || style == QLatin1String("sysex")) {
        const QByteArray between = style == QLatin1String("meta")
                                       ? raw({0xFF, 0x01, 0x03, 'a', 'b', 'c'})
                                       : raw({0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
        // A silent note-on (velocity 0) sets the running status; every
        // note that sounds follows the other event in running status.
        e += midiVarLen(0) + raw({0x90, 60, 0}) + midiVarLen(0) + between;
        e += midiVarLen(0) + raw({60, 127}) + off480 + raw({60, 0});
        e += off480 + between + midiVarLen(0) + raw({64, 127}) + off480 + raw({64, 0});
        e += end;
        return midiHeader(0, 1, 480) + midiTrack(e);
    }
    if (style == QLatin1String("odd meta"))
        e += midiVarLen(0) + raw({0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00}) + midiVarLen(0) +
             raw({0xFF, 0x58, 0x03, 0x04, 0x02, 0x18});
    e += midiVarLen(0) + raw({0x90, 60, 127}) + off480 + raw({0x80, 60, 0});
    if (style == QLatin1String("escape"))
        e += midiVarLen(240) + raw({0xF7, 0x01, 0xFE}) + midiVarLen(240) + raw({0x90, 64, 127});
    else
        e += off480 + raw({0x90, 64, 127});
    e += off480 + raw({0x80, 64, 0});
    if (style == QLatin1String("clean") || style == QLatin1String("odd meta") || style == QLatin1String("escape"))
        return midiHeader(0, 1, 480) + midiTrack(e + end);
    if (style == QLatin1String("smpte"))
        return midiHeader(0, 1, (0xE8 << 8) | 40) + midiTrack(e + end);
    if (style == QLatin1String("missing track"))
        return midiHeader(1, 2, 480) + midiTrack(e + end);
    if (style == QLatin1String("long header"))
        return QByteArray("MThd\0\0\0\x08\0\0\0\x01\x01\xE0\0\0", 16) + midiTrack(e + end);
    if (style == QLatin1String("cut")) {
        QByteArray track = midiTrack(e + end);
        track.chop(1);
        return midiHeader(0, 1, 480) + track;
    }
    QByteArray track = midiTrack(e);
    track[7] = char(0x7F);
    return midiHeader(0, 1, 480) + track;
}

// The loudest sample from `fromMs` to `toMs` of a producer's sound, reading
// on from where it stands; the frames before `fromMs` are read and dropped.
// `atMs` is where the producer stands, and moves on.
float peakBetween(gb::AudioProducer& producer, qint64& atMs, qint64 fromMs, qint64 toMs) {
    const int rate = producer.sampleRate();
    const int channels = producer.channels();
    std::vector<float> buf(size_t(rate / 100 * channels));
    float peak = 0;
    qint64 frame = atMs * rate / 1000;
    const qint64 fromFrame = fromMs * rate / 1000;
    const qint64 toFrame = toMs * rate / 1000;
    while (frame < toFrame) {
        const qint64 want = std::min<qint64>(rate / 100, toFrame - frame);
        const qint64 got = producer.render(buf.data(), want);
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i)
            if (frame + i >= fromFrame)
                for (int c = 0; c < channels; ++c)
                    peak = std::max(peak, std::abs(buf[size_t(i * channels + c)]));
        frame += got;
    }
    atMs = frame * 1000 / rate;
    return peak;
}

// Frames the producer renders from where it stands to its end.
qint64 framesToEnd(gb::AudioProducer& producer) {
    std::vector<float> buf(size_t(4096 * producer.channels()));
    qint64 total = 0;
    for (qint64 got; (got = producer.render(buf.data(), 4096)) > 0;)
        total += got;
    return total;
}

// Times (ms) at which sound starts after at least 100 ms of quiet, from
// 5 ms windows of the rendered sound.
QList<int> onsets(gb::AudioProducer& producer) {
    const int rate = producer.sampleRate();
    const int window = rate / 200;
    std::vector<float> buf(size_t(window * producer.channels()));
    QList<int> found;
    int quietWindows = 1000;
    for (int w = 0;; ++w) {
        const qint64 got = producer.render(buf.data(), window);
        if (got <= 0)
            break;
        float peak = 0;
        for (qint64 i = 0; i < got * producer.channels(); ++i)
            peak = std::max(peak, std::abs(buf[size_t(i)]));
        if (peak > 0.01f) {
            if (quietWindows >= 20)
                found << w * 5;
            quietWindows = 0;
        } else if (peak < 0.002f) {
            ++quietWindows;
        }
    }
    return found;
}

// Waits for done() and returns the milliseconds from `since` to it, or -1.
qint64 waitForDone(QSignalSpy& spy, const QElapsedTimer& since, int timeoutMs) {
    QElapsedTimer guard;
    guard.start();
    while (spy.isEmpty() && guard.elapsed() < timeoutMs)
        QTest::qWait(1);
    return spy.isEmpty() ? -1 : since.elapsed();
}

} // namespace

class TestAudioDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Every wave variant opens with its exact length and is heard to its end,
    // done() arriving within 100 ms of it.
    void waveFormatsPlayToTheEnd_data();
    void waveFormatsPlayToTheEnd();
    // MIDI files of both formats, bare or in RMID, have the tempo map's
    // length and end on time.
    void midiFilesPlayToTheEnd_data();
    void midiFilesPlayToTheEnd();
    // The position runs in real time, stands still after stop, and play goes
    // on from there, so the sound still ends at its full length.
    void stopKeepsPositionAndPlayResumes_data();
    void stopKeepsPositionAndPlayResumes();
    // A seek moves the position; playing from there ends after the rest.
    void seekPlaysTheRest_data();
    void seekPlaysTheRest();
    // What the synthesizer plays follows the tempo map, in both formats and
    // after a seek across tempo changes.
    void midiSoundFollowsTempoMap_data();
    void midiSoundFollowsTempoMap();
    // Every MIDI file whose length the reader finds is heard for that
    // length, also when the synthesizer's own reader would refuse its bytes
    // (running status across meta and system-exclusive events, a track cut
    // short or longer than the file), and also after a seek.
    void midiFilesAreHeard_data();
    void midiFilesAreHeard();
    // A song starts in silence after another was cut off while its notes
    // sounded: nothing of the first song (its reverb tail) rings into it.
    void nextSongStartsInSilence();
    // Files that cannot be played are refused with a reason and leave the
    // device closed, with length and position 0.
    void refusesFilesItCannotPlay_data();
    void refusesFilesItCannotPlay();
    // Files that open but hold nothing to hear are refused with their own
    // reason: no notes, only illegal events, no sample frames.
    void refusesFilesWithNothingToHear_data();
    void refusesFilesWithNothingToHear();
    // Without a SoundFont the sequencer says which package to install.
    void missingSoundFontIsExplained();
    // A second open is refused; close is harmless with nothing open and
    // brings length and position back to 0.
    void secondOpenAndCloseEdges();
    // An output that fails while playing stops the device and sends one
    // failed() with the reason, and no done(); play starts again.
    void outputFailureIsReportedOnce_data();
    void outputFailureIsReportedOnce();

private:
    std::unique_ptr<MediaFolder> folder_;
};

void TestAudioDevices::initTestCase() {
    folder_ = std::make_unique<MediaFolder>();
    QVERIFY(folder_->ok());
    gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
    QVERIFY2(gb::AudioOutput::initialise().ok(), qPrintable(gb::AudioOutput::initialise().reason()));
}

void TestAudioDevices::cleanupTestCase() { folder_.reset(); }

void TestAudioDevices::waveFormatsPlayToTheEnd_data() {
    QTest::addColumn<int>("subtype"); // 0: the hand-made odd-sized file
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("u8 mono 11025") << int(SF_FORMAT_PCM_U8) << 11025 << 1 << qint64(4410);
    QTest::newRow("s16 stereo 44100") << int(SF_FORMAT_PCM_16) << 44100 << 2 << qint64(17640);
    QTest::newRow("s24 mono 48000") << int(SF_FORMAT_PCM_24) << 48000 << 1 << qint64(19200);
    QTest::newRow("s32 stereo 22050") << int(SF_FORMAT_PCM_32) << 22050 << 2 << qint64(8820);
    QTest::newRow("float stereo 44100") << int(SF_FORMAT_FLOAT) << 44100 << 2 << qint64(17640);
    QTest::newRow("ms adpcm mono 22050") << int(SF_FORMAT_MS_ADPCM) << 22050 << 1 << qint64(8820);
    QTest::newRow("ima adpcm stereo 22050") << int(SF_FORMAT_IMA_ADPCM) << 22050 << 2 << qint64(8820);
    QTest::newRow("s16 six channels 8000") << int(SF_FORMAT_PCM_16) << 8000 << 6 << qint64(3200);
    QTest::newRow("odd-sized chunks u8 8000") << 0 << 8000 << 1 << qint64(3201);
}

void TestAudioDevices::waveFormatsPlayToTheEnd() {
    QFETCH(int, subtype);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(qint64, frames);
    const QString name = QStringLiteral("w%1_%2_%3.wav").arg(subtype).arg(rate).arg(channels);
    if (subtype == 0)
        folder_->write(name, oddChunkWave(rate, frames));
    else
        QVERIFY(writeWave(folder_->hostPath(name), subtype, rate, channels, frames));
    // ADPCM stores whole blocks; libsndfile reports the frames it wrote.
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(folder_->hostPath(name)).constData(), SFM_READ, &info);
    QVERIFY(f);
    sf_close(f);
    const qint64 trueMs = info.frames * 1000 / rate;
    QVERIFY(qAbs(info.frames - frames) < 2100);

    auto device = gb::createDeviceFor(QString(), name);
    QVERIFY(device);
    QCOMPARE(device->type(), QStringLiteral("waveaudio"));
    const gb::Status opened = device->open(folder_->windowsPath(name));
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    QVERIFY2(qAbs(device->lengthMs() - trueMs) <= 1, qPrintable(QString::number(device->lengthMs())));
    QCOMPARE(device->positionMs(), 0);

    QSignalSpy done(device.get(), &gb::MediaDevice::done);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(device->play().ok());
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::Playing);
    const qint64 at = waitForDone(done, clock, int(trueMs) + 2000);
    QVERIFY2(at >= 0, "done never arrived");
    QVERIFY2(at >= trueMs - 30 && at <= trueMs + 100,
             qPrintable(QStringLiteral("done after %1 ms for %2 ms").arg(at).arg(trueMs)));
    QCOMPARE(done.count(), 1);
    QCOMPARE(device->positionMs(), device->lengthMs());
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::Stopped);
}

void TestAudioDevices::midiFilesPlayToTheEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("trueMs");
    QTest::newRow("format 0 mid") << midiFormat0() << "song0.mid" << kMidiFormat0Ms;
    QTest::newRow("format 1 mid") << midiFormat1() << "song1.MID" << kMidiFormat1Ms;
    QTest::newRow("format 1 rmi") << wrapRmid(midiFormat1()) << "song1.rmi" << kMidiFormat1Ms;
}

void TestAudioDevices::midiFilesPlayToTheEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(qint64, trueMs);
    const QString path = folder_->write(name, bytes);
    auto device = gb::createDeviceFor(QString(), path);
    QVERIFY(device);
    QCOMPARE(device->type(), QStringLiteral("sequencer"));
    const gb::Status opened = device->open(path);
    if (!opened && opened.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    QVERIFY2(qAbs(device->lengthMs() - trueMs) <= trueMs / 100, qPrintable(QString::number(device->lengthMs())));

    QSignalSpy done(device.get(), &gb::MediaDevice::done);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(device->play().ok());
    QTest::qWait(int(trueMs / 2));
    const qint64 mid = device->positionMs();
    QVERIFY2(qAbs(mid - clock.elapsed()) < 100, qPrintable(QStringLiteral("position %1 at %2 ms")
                                                                .arg(mid)
                                                                .arg(clock.elapsed())));
    const qint64 at = waitForDone(done, clock, int(trueMs) + 2000);
    QVERIFY2(at >= trueMs - 30 && at <= trueMs + 100,
             qPrintable(QStringLiteral("done after %1 ms for %2 ms").arg(at).arg(trueMs)));
}

void TestAudioDevices::stopKeepsPositionAndPlayResumes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("trueMs");
    QTest::newRow("wave") << "resume.wav" << qint64(1500);
    QTest::newRow("midi") << "resume.mid" << kMidiFormat0Ms;
}

void TestAudioDevices::stopKeepsPositionAndPlayResumes() {
    QFETCH(QString, name);
    QFETCH(qint64, trueMs);
    if (name.endsWith(QLatin1String(".wav")))
        QVERIFY(writeWave(folder_->hostPath(name), SF_FORMAT_PCM_16, 22050, 1, 22050 * trueMs / 1000));
    else
        folder_->write(name, midiFormat0());
    auto device = gb::createDeviceFor(QString(), name);
    const gb::Status opened = device->open(folder_->windowsPath(name));
    if (!opened && opened.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    QSignalSpy done(device.get(), &gb::MediaDevice::done);

    QVERIFY(device->play().ok());
    QTest::qWait(500);
    QVERIFY(device->stop().ok());
    const qint64 stoppedAt = device->positionMs();
    QVERIFY2(stoppedAt >= 400 && stoppedAt <= 600, qPrintable(QString::number(stoppedAt)));
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::Stopped);
    QTest::qWait(300);
    QCOMPARE(device->positionMs(), stoppedAt);
    QVERIFY(done.isEmpty());
    // A second stop changes nothing.
    QVERIFY(device->stop().ok());
    QCOMPARE(device->positionMs(), stoppedAt);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(device->play().ok());
    const qint64 rest = trueMs - stoppedAt;
    const qint64 at = waitForDone(done, clock, int(rest) + 2000);
    QVERIFY2(at >= rest - 30 && at <= rest + 100,
             qPrintable(QStringLiteral("done after %1 ms for the remaining %2 ms").arg(at).arg(rest)));
}

void TestAudioDevices::seekPlaysTheRest_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("trueMs");
    QTest::addColumn<qint64>("seekMs");
    QTest::newRow("wave") << "seek.wav" << qint64(1500) << qint64(1000);
    QTest::newRow("midi across tempo changes") << "seek.mid" << kMidiFormat0Ms << qint64(1250);
}

void TestAudioDevices::seekPlaysTheRest() {
    QFETCH(QString, name);
    QFETCH(qint64, trueMs);
    QFETCH(qint64, seekMs);
    if (name.endsWith(QLatin1String(".wav")))
        QVERIFY(writeWave(folder_->hostPath(name), SF_FORMAT_PCM_16, 44100, 2, 44100 * trueMs / 1000));
    else
        folder_->write(name, midiFormat0());
    auto device = gb::createDeviceFor(QString(), name);
    const gb::Status opened = device->open(folder_->windowsPath(name));
    if (!opened && opened.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    QVERIFY(device->seek(seekMs).ok());
    QCOMPARE(device->positionMs(), seekMs);
    QSignalSpy done(device.get(), &gb::MediaDevice::done);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(device->play().ok());
    const qint64 rest = trueMs - seekMs;
    const qint64 at = waitForDone(done, clock, int(rest) + 2000);
    QVERIFY2(at >= rest - 30 && at <= rest + 100,
             qPrintable(QStringLiteral("done after %1 ms for the remaining %2 ms").arg(at).arg(rest)));
}

void TestAudioDevices::midiSoundFollowsTempoMap_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("seekMs");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("format 0") << 0 << 0 << QList<int>{0, 500, 750, 1250};
    QTest::newRow("format 1") << 1 << 0 << QList<int>{0, 500, 750, 1250};
    QTest::newRow("format 1 from 600 ms") << 1 << 600 << QList<int>{150, 650};
    QTest::newRow("format 0 from 1000 ms") << 0 << 1000 << QList<int>{250};
}

void TestAudioDevices::midiSoundFollowsTempoMap() {
    QFETCH(int, format);
    QFETCH(int, seekMs);
    QFETCH(QList<int>, expected);
    auto producer = gb::createMidiProducer(drumSong(format));
    if (!producer && producer.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(producer.ok(), qPrintable(producer.reason()));
    if (seekMs > 0)
        QVERIFY((*producer)->seekToFrame(qint64(seekMs) * (*producer)->sampleRate() / 1000));
    const QList<int> heard = onsets(**producer);
    QCOMPARE(heard.size(), expected.size());
    for (int i = 0; i < heard.size(); ++i)
        QVERIFY2(qAbs(heard[i] - expected[i]) <= 10,
                 qPrintable(QStringLiteral("hit %1 heard at %2 ms, expected %3 ms").arg(i).arg(heard[i]).arg(expected[i])));
}

void TestAudioDevices::nextSongStartsInSilence() {
    auto first = gb::createMidiProducer(midiFormat0());
    if (!first && first.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(first.ok(), qPrintable(first.reason()));
    qint64 at = 0;
    QVERIFY(peakBetween(**first, at, 0, 900) > 0.01f);
    first.value().reset(); // closed while its notes sound
    // The second song's only note comes after a second.
    const QByteArray late = midiVarLen(960) + raw({0x90, 60, 100}) + midiVarLen(240) + raw({0x80, 60, 0}) +
                            midiVarLen(0) + raw({0xFF, 0x2F, 0x00});
    auto second = gb::createMidiProducer(midiHeader(0, 1, 480) + midiTrack(late));
    QVERIFY2(second.ok(), qPrintable(second.reason()));
    at = 0;
    const float tail = peakBetween(**second, at, 0, 500);
    QVERIFY2(tail < 1e-4f, qPrintable(QStringLiteral("the last song rang on at %1").arg(tail)));
}

void TestAudioDevices::midiFilesAreHeard_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("clean") << twoNoteSong(QStringLiteral("clean"));
    QTest::newRow("running status across meta event") << twoNoteSong(QStringLiteral("meta"));
    QTest::newRow("running status across sysex event") << twoNoteSong(QStringLiteral("sysex"));
    QTest::newRow("last event misses a byte") << twoNoteSong(QStringLiteral("cut"));
    QTest::newRow("track length beyond the file") << twoNoteSong(QStringLiteral("long"));
    QTest::newRow("smpte time division") << twoNoteSong(QStringLiteral("smpte"));
    QTest::newRow("header names a missing track") << twoNoteSong(QStringLiteral("missing track"));
    QTest::newRow("header longer than six bytes") << twoNoteSong(QStringLiteral("long header"));
    QTest::newRow("escape event") << twoNoteSong(QStringLiteral("escape"));
    QTest::newRow("meta events of odd lengths") << twoNoteSong(QStringLiteral("odd meta"));
}

void TestAudioDevices::midiFilesAreHeard() {
    QFETCH(QByteArray, bytes);
    const auto song = gb::parseMidiSong(bytes);
    QVERIFY2(song.ok(), qPrintable(song.reason()));
    QCOMPARE(song->lengthMs, 1500.0);
    auto producer = gb::createMidiProducer(bytes);
    if (!producer && producer.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(producer.ok(), qPrintable(producer.reason()));
    gb::AudioProducer& p = **producer;
    qint64 at = 0;
    const float first = peakBetween(p, at, 250, 480);
    const float second = peakBetween(p, at, 1020, 1480);
    QVERIFY2(first > 0.01f && second > 0.01f,
             qPrintable(QStringLiteral("peaks %1 and %2: silent").arg(first).arg(second)));
    // The sound lasts as long as the length the program shows.
    const qint64 total = at * p.sampleRate() / 1000 + framesToEnd(p);
    QVERIFY2(qAbs(total - qint64(1500) * p.sampleRate() / 1000) <= 1, qPrintable(QString::number(total)));
    // After a seek between the notes, the second one is heard again.
    QVERIFY(p.seekToFrame(qint64(800) * p.sampleRate() / 1000));
    at = 800;
    const float quiet = peakBetween(p, at, 850, 980);
    const float again = peakBetween(p, at, 1020, 1480);
    QVERIFY2(again > 0.01f && quiet < again / 4,
             qPrintable(QStringLiteral("after the seek: %1 before the note, %2 during it").arg(quiet).arg(again)));
}

void TestAudioDevices::refusesFilesItCannotPlay_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty wav") << "empty.wav" << QByteArray();
    QTest::newRow("text named wav") << "text.wav" << QByteArray("Just some words, not a sound.\r\n");
    QTest::newRow("midi named wav") << "midi.wav" << midiFormat0();
    QTest::newRow("truncated riff wav") << "cut.wav" << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16);
    QTest::newRow("empty mid") << "empty.mid" << QByteArray();
    QTest::newRow("wave named mid") << "wave.mid" << oddChunkWave(8000, 100);
    QTest::newRow("garbage rmi") << "garbage.rmi" << QByteArray("RIFF\x10\0\0\0RMIDjunkjunkjunk", 20);
    QTest::newRow("missing wav") << "nothing-here.wav" << QByteArray("-");
    // Never opened for reading: a pipe would wait for a writer, a device never ends.
    QTest::newRow("pipe wav") << "pipe.wav" << QByteArray("|");
    QTest::newRow("device mid") << "zero.mid" << QByteArray("@");
    QTest::newRow("pipe rmi") << "pipe.rmi" << QByteArray("|");
    QTest::newRow("device avi") << "zero.avi" << QByteArray("@");
}

void TestAudioDevices::refusesFilesItCannotPlay() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QString path;
    if (bytes == "|" || bytes == "@") {
        path = folder_->windowsPath(name);
        QVERIFY(gbtest::makeSpecialFile(folder_->hostPath(name).toStdString(),
                                        bytes == "|" ? gbtest::Special::Pipe : gbtest::Special::Device));
    } else {
        path = bytes == "-" ? folder_->windowsPath(name) : folder_->write(name, bytes);
    }
    auto device = gb::createDeviceFor(QString(), name);
    QVERIFY(device);
    const gb::Status opened = device->open(path);
    QVERIFY(!opened.ok());
    QVERIFY(!opened.reason().isEmpty());
    // The library's words sit inside the program's sentence: no doubled
    // full stop, one spelling.
    QVERIFY2(!opened.reason().contains(QStringLiteral(".).")) &&
                 !opened.reason().contains(QStringLiteral("..")) &&
                 !opened.reason().contains(QStringLiteral("recogniz")),
             qPrintable(opened.reason()));
    if (bytes == "|" || bytes == "@")
        QVERIFY2(opened.reason().contains(bytes == "|" ? "a pipe" : "a device"),
                 qPrintable(opened.reason()));
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::NotOpen);
    QCOMPARE(device->lengthMs(), 0);
    QCOMPARE(device->positionMs(), 0);
    QVERIFY(!device->play().ok());
    QVERIFY(!device->stop().ok());
}

void TestAudioDevices::missingSoundFontIsExplained() {
    const QString path = folder_->write(QStringLiteral("nofont.mid"), midiFormat0());
    gb::setSoundFontCandidatesForTesting(QStringList{folder_->hostPath(QStringLiteral("no-such-font.sf2"))});
    auto device = gb::createSequencerDevice();
    const gb::Status opened = device->open(path);
    gb::setSoundFontCandidatesForTesting(std::nullopt);
    QVERIFY(!opened.ok());
    QCOMPARE(opened.reason(), gb::missingSoundFontMessage());
    QVERIFY(opened.reason().contains(QLatin1String("SoundFont")));
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::NotOpen);

    // A file that is no SoundFont is named in the reason.
    const QString fakeFont = folder_->hostPath(QStringLiteral("broken.sf2"));
    folder_->write(QStringLiteral("broken.sf2"), QByteArray("RIFF\4\0\0\0sfbk"));
    gb::setSoundFontCandidatesForTesting(QStringList{fakeFont});
    const gb::Status broken = device->open(path);
    gb::setSoundFontCandidatesForTesting(std::nullopt);
    QVERIFY(!broken.ok());
    QVERIFY2(broken.reason().contains(QLatin1String("broken.sf2")), qPrintable(broken.reason()));
}

void TestAudioDevices::refusesFilesWithNothingToHear_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a wave header without frames
    QTest::addColumn<QString>("reason");
    const QByteArray end = raw({0x00, 0xFF, 0x2F, 0x00});
    QTest::newRow("header-only wave") << "headeronly.wav" << QByteArray() << "The file holds no sound.";
    QTest::newRow("midi without events") << "noevents.mid" << midiHeader(0, 1, 480) + midiTrack(end)
                                         << "The file holds no notes to play.";
    // A second of controllers and silent note-ons: a length, and nothing heard.
    QTest::newRow("midi without notes")
        << "nonotes.mid"
        << midiHeader(1, 2, 480) + midiTrack(midiVarLen(960) + raw({0xFF, 0x2F, 0x00})) +
               midiTrack(raw({0x00, 0xC0, 0x00, 0x00, 0xB0, 0x07, 100, 0x00, 0x90, 60, 0, 0x00, 0x80, 60, 0}) + end)
        << "The file holds no notes to play.";
    QTest::newRow("midi of illegal events")
        << "illegal.mid" << midiHeader(0, 1, 480) + midiTrack(raw({0x00, 0xF4, 0x00, 0x3C, 0x64, 0x00, 0xF9}) + end)
        << "The MIDI file is damaged (no note in it can be read).";
}

void TestAudioDevices::refusesFilesWithNothingToHear() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    if (bytes.isEmpty())
        QVERIFY(writeWave(folder_->hostPath(name), SF_FORMAT_PCM_16, 44100, 1, 0));
    else
        folder_->write(name, bytes);
    auto device = gb::createDeviceFor(QString(), name);
    QVERIFY(device);
    const gb::Status opened = device->open(folder_->windowsPath(name));
    if (!opened && opened.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QCOMPARE(opened.reason(), reason);
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::NotOpen);
    QCOMPARE(device->lengthMs(), 0);
    if (!bytes.isEmpty()) {
        // The synthesizer's rendering on its own refuses them the same way.
        const auto producer = gb::createMidiProducer(bytes);
        QCOMPARE(producer.reason(), reason);
    }
}

void TestAudioDevices::secondOpenAndCloseEdges() {
    const QString name = QStringLiteral("short.wav");
    QVERIFY(writeWave(folder_->hostPath(name), SF_FORMAT_PCM_16, 44100, 1, 4410));
    auto device = gb::createWaveAudioDevice();
    device->close(); // nothing open: harmless
    QVERIFY(device->open(folder_->windowsPath(name)).ok());
    QCOMPARE(device->lengthMs(), 100);
    QVERIFY(!device->open(folder_->windowsPath(name)).ok());
    QCOMPARE(device->lengthMs(), 100);
    QSignalSpy done(device.get(), &gb::MediaDevice::done);
    QVERIFY(device->play().ok());
    QVERIFY(done.wait(1000));
    QCOMPARE(device->positionMs(), 100);
    device->close();
    device->close();
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::NotOpen);
    QCOMPARE(device->lengthMs(), 0);
    QCOMPARE(device->positionMs(), 0);
}

void TestAudioDevices::outputFailureIsReportedOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("wave") << "fails.wav";
    QTest::newRow("midi") << "fails.mid";
}

void TestAudioDevices::outputFailureIsReportedOnce() {
    QFETCH(QString, name);
    if (name.endsWith(QLatin1String(".wav")))
        QVERIFY(writeWave(folder_->hostPath(name), SF_FORMAT_PCM_16, 22050, 1, 22050 * 2));
    else
        folder_->write(name, midiFormat0());
    auto device = gb::createDeviceFor(QString(), name);
    const gb::Status opened = device->open(folder_->windowsPath(name));
    if (!opened && opened.reason() == gb::missingSoundFontMessage())
        QSKIP("no General MIDI SoundFont installed");
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    auto* output = device->findChild<gb::AudioOutput*>();
    QVERIFY(output);
    QSignalSpy done(device.get(), &gb::MediaDevice::done);
    QSignalSpy failed(device.get(), &gb::MediaDevice::failed);
    QVERIFY(device->play().ok());
    // The pipeline reports a lost sound server, and its source element the
    // stream error that follows from it.
    emit output->failed(QStringLiteral("Connection to the sound server was lost."));
    emit output->failed(QStringLiteral("Internal data stream error."));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("The sound output failed (Connection to the sound server was lost)."));
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::Stopped);
    // The position stays where the sound stopped, short of the end.
    const qint64 at = device->positionMs();
    QVERIFY2(at < device->lengthMs(), qPrintable(QString::number(at)));
    QTest::qWait(100);
    QVERIFY(done.isEmpty());
    QCOMPARE(device->positionMs(), at);

    // Playing again after the failure is allowed, and a new failure is
    // reported again.
    QVERIFY(device->play().ok());
    QCOMPARE(device->mode(), gb::MediaDevice::Mode::Playing);
    emit output->failed(QStringLiteral("Internal data stream error."));
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.last().first().toString(), QStringLiteral("The sound output failed (Internal data stream error)."));
}

QTEST_GUILESS_MAIN(TestAudioDevices)
#include "test_audio_devices.moc"
