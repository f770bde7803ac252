// Reading Standard MIDI files for their tempo map and length.
#include "platform/devices/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// Walks one track; returns the tick of its last event and collects tempo
// changes. A damaged or truncated track ends at its last whole event.
qint64 walkTrack(const uchar* data, qint64 size, std::vector<TempoEvent>& tempos) {
    TrackReader r(data, size);
    qint64 tick = 0, lastTick = 0;
    uchar status = 0;
    while (!r.atEnd()) {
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
                if (micros > 0)
                    tempos.push_back({eventTick, micros});
            }
            r.skip(len);
            tick = lastTick = eventTick;
            if (type == 0x2F)
                break; // end of track
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            quint32 len;
            r.skip(1);
            if (!r.varlen(len) || !r.skip(len))
                break;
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
        if (!r.skip(dataBytes))
            break;
        tick = lastTick = eventTick;
    }
    return lastTick;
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
    song.smf = std::move(unwrapped).value();
    const auto* d = reinterpret_cast<const uchar*>(song.smf.constData());
    const qint64 size = song.smf.size();
    if (size < 14 || !song.smf.startsWith("MThd"))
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

    std::vector<TempoEvent> tempos;
    qint64 pos = 8 + headerLength;
    while (pos + 8 <= size && song.trackCount < declaredTracks) {
        const qint64 chunkLength = be32(d + pos + 4);
        const bool isTrack = song.smf.mid(int(pos), 4) == "MTrk";
        const qint64 avail = std::min<qint64>(chunkLength, size - pos - 8);
        if (isTrack) {
            song.endTick = std::max(song.endTick, walkTrack(d + pos + 8, avail, tempos));
            ++song.trackCount;
        }
        pos += 8 + chunkLength;
    }
    if (song.trackCount == 0)
        return Result::failure(QStringLiteral("The MIDI file contains no tracks."));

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
