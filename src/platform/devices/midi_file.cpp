// Reading Standard MIDI files for their tempo map and length.
#include "platform/devices/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace gb {
namespace {

quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint16 be16(const uchar* p) { return quint16(p[0] << 8 | p[1]); }
quint32 le32(const uchar* p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }

// A bounded reader over one track's bytes.
class TrackReader {
public:
    TrackReader(const uchar* data, qint64 size) : p_(data), end_(data + size) {}
    bool atEnd() const { return p_ >= end_; }
    qint64 left() const { return end_ - p_; }
    bool byte(uchar& out) {
        if (p_ >= end_)
            return false;
        out = *p_++;
        return true;
    }
    uchar peek() const { return *p_; }
    // Variable-length quantity: at most four bytes of seven bits.
    bool varlen(quint32& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uchar b;
            if (!byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool skip(qint64 n) {
        if (n < 0 || n > left())
            return false;
        p_ += n;
        return true;
    }
    const uchar* here() const { return p_; }

private:
    const uchar* p_;
    const uchar* end_;
};

struct TempoEvent {
    qint64 tick;
    qint64 micros;
};

QByteArray be32Bytes(quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// Largest delta time a variable-length quantity holds.
constexpr qint64 kMaxDelta = 0x0FFFFFFF;

// One track written again the way every reader takes it, the synthesizer's
// strict one included: each kept event at its tick, every channel event with
// its own status byte, meta events only where they play a part (tempo, at
// its exact three bytes), system-exclusive events whole, escape (F7) events
// left out, and an end of track after the last event read. Events left out
// keep their time: the next event's delta covers it.
class CleanTrack {
public:
    // `sizeHint`: the bytes of the track read; status bytes written out
    // where running status saved them add at most half of that.
    CleanTrack(bool keepTempo, qint64 sizeHint) : keepTempo_(keepTempo) {
        events_.reserve(size_t(std::min<qint64>(sizeHint + sizeHint / 2, 1 << 30)) + 16);
    }

    void channel(qint64 tick, uchar status, const uchar* data, int dataBytes) {
        delta(tick);
        events_.push_back(char(status));
        events_.append(reinterpret_cast<const char*>(data), size_t(dataBytes));
    }
    // A tempo event of the file; left out when the track keeps no tempo.
    void tempo(qint64 tick, qint64 micros) {
        if (keepTempo_)
            putTempo(tick, micros);
    }
    void sysex(qint64 tick, const uchar* data, quint32 len) {
        delta(tick);
        events_.push_back(char(0xF0));
        varLen(len);
        events_.append(reinterpret_cast<const char*>(data), size_t(len));
    }
    // A tempo of our own at tick 0, before everything else.
    void startTempo(qint64 micros) { putTempo(0, micros); }
    // The track chunk, ended at `endTick`.
    QByteArray finish(qint64 endTick) {
        delta(endTick);
        events_.append("\xFF\x2F\x00", 3);
        return QByteArray("MTrk") + be32Bytes(quint32(events_.size())) +
               QByteArray(events_.data(), qsizetype(events_.size()));
    }

private:
    void putTempo(qint64 tick, qint64 micros) {
        delta(tick);
        const char event[6] = {char(0xFF), 0x51, 0x03, char(micros >> 16), char(micros >> 8), char(micros)};
        events_.append(event, 6);
    }
    void varLen(quint32 value) {
        char out[4];
        int first = 3;
        out[3] = char(value & 0x7F);
        while ((value >>= 7) && first > 0)
            out[--first] = char(0x80 | (value & 0x7F));
        events_.append(out + first, 4 - first);
    }
    // The delta time of the next event, at `tick`.
    void delta(qint64 tick) {
        qint64 delta = std::max<qint64>(tick - tick_, 0);
        // A gap wider than one delta (left-out events can sum to one) is
        // bridged by empty marker events, which nothing plays.
        while (delta > kMaxDelta) {
            varLen(quint32(kMaxDelta));
            events_.append("\xFF\x06\x00", 3);
            delta -= kMaxDelta;
        }
        varLen(quint32(delta));
        tick_ = std::max(tick_, tick);
    }

    bool keepTempo_;
    qint64 tick_ = 0;
    std::string events_;
};

struct TrackWalk {
    qint64 lastTick = 0;       // tick of the last whole event
    qint64 firstNoteTick = -1; // first note-on that sounds, -1 for none
    bool damaged = false;      // ended on a byte that could not be read
};

// Walks one track: the tick of its last event, its first note, and whether
// damage ended it; collects tempo changes and writes the events read into
// `out`. A damaged or truncated track ends at its last whole event.
TrackWalk walkTrack(const uchar* data, qint64 size, std::vector<TempoEvent>& tempos, CleanTrack& out) {
    TrackReader r(data, size);
    TrackWalk walk;
    qint64 tick = 0, lastTick = 0;
    uchar status = 0;
    bool whole = false; // ended by its end of track, or after a whole event
    for (;;) {
        if (r.atEnd()) {
            whole = true;
            break;
        }
        quint32 delta;
        if (!r.varlen(delta) || r.atEnd())
            break;
        const qint64 eventTick = tick + delta;
        uchar b = r.peek();
        if (b == 0xFF) {
            uchar type;
            quint32 len;
            r.skip(1);
            if (!r.byte(type) || !r.varlen(len) || qint64(len) > r.left())
                break;
            if (type == 0x51 && len >= 3) {
                const uchar* p = r.here();
                const qint64 micros = qint64(p[0]) << 16 | qint64(p[1]) << 8 | p[2];
                if (micros > 0) {
                    tempos.push_back({eventTick, micros});
                    out.tempo(eventTick, micros);
                }
            }
            r.skip(len);
            tick = lastTick = eventTick;
            if (type == 0x2F) {
                whole = true;
                break; // end of track
            }
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            quint32 len;
            r.skip(1);
            if (!r.varlen(len))
                break;
            const uchar* body = r.here();
            if (!r.skip(len))
                break;
            if (b == 0xF0)
                out.sysex(eventTick, body, len);
            tick = lastTick = eventTick;
            continue;
        }
        if (b & 0x80) {
            if (b > 0xF0)
                break; // system messages have no place in a file
            status = b;
            r.skip(1);
        } else if (status == 0) {
            break; // data byte without a running status
        }
        const int kind = status & 0xF0;
        const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        const uchar* params = r.here();
        if (!r.skip(dataBytes))
            break;
        out.channel(eventTick, status, params, dataBytes);
        if (kind == 0x90 && params[0] < 0x80 && params[1] > 0 && params[1] < 0x80 && walk.firstNoteTick < 0)
            walk.firstNoteTick = eventTick;
        tick = lastTick = eventTick;
    }
    walk.lastTick = lastTick;
    walk.damaged = !whole;
    return walk;
}

// Frames per second of an SMPTE division, as msAtTick reads them (29 is
// 29.97 drop-frame).
double smpteFramesPerSecond(int division) {
    const int fps = -qint8(quint16(division) >> 8);
    return fps == 29 ? 29.97 : double(fps);
}

// The tempo at which a quarter note of 3 x ticks-per-frame ticks lasts as
// long as those ticks do in SMPTE time: three frames.
qint64 smpteMicrosPerQuarter(int division) {
    return std::clamp<qint64>(std::llround(3e6 / smpteFramesPerSecond(division)), 1, 0xFFFFFF);
}

} // namespace

Expected<QByteArray> unwrapRmid(const QByteArray& bytes) {
    if (!bytes.startsWith("RIFF"))
        return bytes;
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 12 || bytes.mid(8, 4) != "RMID")
        return Expected<QByteArray>::failure(QStringLiteral("The file is a RIFF file, but not RIFF MIDI (RMID)."));
    // The RIFF size may be wrong in files written by old tools; the real
    // data size bounds the walk.
    const qint64 riffEnd = std::min<qint64>(size, 8 + qint64(le32(d + 4)));
    qint64 pos = 12;
    while (pos + 8 <= riffEnd) {
        const qint64 chunkSize = le32(d + pos + 4);
        if (bytes.mid(int(pos), 4) == "data") {
            const qint64 avail = std::min<qint64>(chunkSize, size - pos - 8);
            return bytes.mid(int(pos + 8), int(avail));
        }
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    return Expected<QByteArray>::failure(QStringLiteral("The RIFF MIDI file holds no MIDI data."));
}

Expected<MidiSong> parseMidiSong(const QByteArray& bytes) {
    using Result = Expected<MidiSong>;
    if (bytes.isEmpty())
        return Result::failure(QStringLiteral("The file is empty."));
    auto unwrapped = unwrapRmid(bytes);
    if (!unwrapped)
        return Result::failure(unwrapped.reason());
    MidiSong song;
    const QByteArray smf = std::move(unwrapped).value();
    const auto* d = reinterpret_cast<const uchar*>(smf.constData());
    const qint64 size = smf.size();
    if (size < 14 || !smf.startsWith("MThd"))
        return Result::failure(QStringLiteral("The file is not a MIDI file (no MIDI header)."));
    const qint64 headerLength = be32(d + 4);
    if (headerLength < 6 || headerLength > size - 8)
        return Result::failure(QStringLiteral("The MIDI header is damaged."));
    song.format = be16(d + 8);
    const int declaredTracks = be16(d + 10);
    song.division = qint16(be16(d + 12));
    if (song.format > 2)
        return Result::failure(QStringLiteral("The MIDI file has an unknown format (%1).").arg(song.format));
    if (song.division == 0)
        return Result::failure(QStringLiteral("The MIDI header gives no time division."));

    // SMPTE time ignores tempo events: the synthesizer is given no tempo
    // but the one that makes its quarter notes last as long.
    const bool smpte = song.division < 0;
    std::vector<TempoEvent> tempos;
    QByteArray cleanTracks;
    qint64 pos = 8 + headerLength;
    while (pos + 8 <= size && song.trackCount < declaredTracks) {
        const qint64 chunkLength = be32(d + pos + 4);
        const bool isTrack = smf.mid(int(pos), 4) == "MTrk";
        const qint64 avail = std::min<qint64>(chunkLength, size - pos - 8);
        if (isTrack) {
            CleanTrack clean(!smpte, avail);
            if (smpte && song.trackCount == 0)
                clean.startTempo(smpteMicrosPerQuarter(song.division));
            const TrackWalk walk = walkTrack(d + pos + 8, avail, tempos, clean);
            song.endTick = std::max(song.endTick, walk.lastTick);
            if (walk.firstNoteTick >= 0 && (song.firstNoteTick < 0 || walk.firstNoteTick < song.firstNoteTick))
                song.firstNoteTick = walk.firstNoteTick;
            song.damaged = song.damaged || walk.damaged;
            cleanTracks += clean.finish(walk.lastTick);
            ++song.trackCount;
        }
        pos += 8 + chunkLength;
    }
    if (song.trackCount == 0)
        return Result::failure(QStringLiteral("The MIDI file contains no tracks."));
    // Format 0 holds one track; more make it format 1.
    const int cleanFormat = song.format == 0 && song.trackCount > 1 ? 1 : song.format;
    const int cleanDivision = smpte ? 3 * std::max(1, song.division & 0xFF) : song.division;
    song.smf = QByteArray("MThd") + be32Bytes(6) + char(cleanFormat >> 8) + char(cleanFormat) +
               char(song.trackCount >> 8) + char(song.trackCount) + char(cleanDivision >> 8) + char(cleanDivision) +
               cleanTracks;

    // Tempo changes from every track apply to the whole song; equal ticks
    // keep file order, so the last one wins.
    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    song.tempoMap.push_back({0, 500000, 0});
    for (const TempoEvent& t : tempos) {
        if (t.tick == song.tempoMap.back().tick) {
            song.tempoMap.back().microsPerQuarter = t.micros;
            continue;
        }
        MidiTempoPoint point{t.tick, t.micros, song.msAtTick(t.tick)};
        song.tempoMap.push_back(point);
    }
    song.lengthMs = song.msAtTick(song.endTick);
    if (!(song.lengthMs <= kMidiMaxLengthMs))
        return Result::failure(QStringLiteral("The MIDI file is damaged (it would play for more than a day)."));
    return song;
}

double MidiSong::msAtTick(qint64 tick) const {
    if (division < 0) {
        // SMPTE: frames per second times ticks per frame, tempo plays no part.
        const int fps = -qint8(quint16(division) >> 8);
        const int ticksPerFrame = division & 0xFF;
        const double perSecond = double(fps == 29 ? 29.97 : fps) * std::max(1, ticksPerFrame);
        return perSecond > 0 ? double(tick) * 1000.0 / perSecond : 0;
    }
    auto it = std::upper_bound(tempoMap.begin(), tempoMap.end(), tick,
                               [](qint64 t, const MidiTempoPoint& p) { return t < p.tick; });
    const MidiTempoPoint& p = it == tempoMap.begin() ? MidiTempoPoint{} : *std::prev(it);
    return p.msAtTick + double(tick - p.tick) * double(p.microsPerQuarter) / 1000.0 / double(division);
}

qint64 MidiSong::tickAtMs(double ms) const {
    if (ms <= 0)
        return 0;
    if (division < 0) {
        const double perTick = msAtTick(1);
        return perTick > 0 ? qint64(std::llround(ms / perTick)) : 0;
    }
    auto it = std::upper_bound(tempoMap.begin(), tempoMap.end(), ms,
                               [](double t, const MidiTempoPoint& p) { return t < p.msAtTick; });
    const MidiTempoPoint& p = it == tempoMap.begin() ? MidiTempoPoint{} : *std::prev(it);
    return p.tick + qint64(std::llround((ms - p.msAtTick) * 1000.0 * division / double(p.microsPerQuarter)));
}

} // namespace gb
