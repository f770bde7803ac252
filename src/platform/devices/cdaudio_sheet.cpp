// Reading cue sheets and cdrdao tables of contents into a DiscSheet, and
// laying the disc out once the data files are measured. Every number read
// is bounded, so no sum of them overflows.
#include "platform/devices/cdaudio_sheet.h"

#include "platform/host_names.h"

#include <QList>
#include <optional>
#include <string>

namespace gb {
namespace {

// Every time and count read is bounded by these, so positions in frames and bytes stay within
// qint64: 9999 minutes is under 2.7e10 frames, and 2^50 bytes times 588 is under 2^60.
constexpr qint64 kMaxMinutes = 9999;
constexpr qint64 kMaxFrames = kMaxMinutes * 60 * 44100;
constexpr qint64 kMaxByteOffset = qint64(1) << 50;

using SheetResult = Expected<DiscSheet>;

SheetResult lineFailure(int line, const QString& what) {
    return SheetResult::failure(QStringLiteral("line %1: %2").arg(line).arg(what));
}

QString quoted(const QByteArray& word) {
    return QLatin1Char('"') + sheetNameText(word) + QLatin1Char('"');
}

std::optional<qint64> parseDigits(QByteArrayView text, qint64 max) {
    // At most 15 digits keeps the value below 10^15, so it cannot overflow before it is compared
    // with `max`; signs, spaces and an empty text are refused.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// "mm:ss:ff" (minutes, seconds, sectors) as a count of sectors.
std::optional<qint64> parseMsf(QByteArrayView text) {
    // Everything after the second colon is the sector part, so "1:2:3:4" fails there. Minutes have
    // no fixed width, seconds run 0 to 59 and sectors 0 to 74, at 75 to a second.
    const qsizetype first = text.indexOf(':');
    const qsizetype second = first < 0 ? -1 : text.indexOf(':', first + 1);
    if (first < 0 || second < 0)
        return std::nullopt;
    const auto mm = parseDigits(text.first(first), kMaxMinutes);
    const auto ss = parseDigits(text.sliced(first + 1, second - first - 1), 59);
    const auto ff = parseDigits(text.sliced(second + 1), 74);
    if (!mm || !ss || !ff)
        return std::nullopt;
    // "01:02:03" gives (1 * 60 + 2) * 75 + 3 = 4653 sectors.
    return (*mm * 60 + *ss) * 75 + *ff;
}

// Bytes per sector in the data file for a track mode, and whether the
// track is audio; nothing for a mode this program does not know.
struct TrackMode {
    // The bytes one sector of this mode takes in a raw data file; later index positions in the
    // same file advance by it.
    int sectorBytes;
    bool audio;
};

std::optional<TrackMode> cueTrackMode(const QByteArray& mode) {
    static const struct {
        const char* name;
        TrackMode mode;
    } modes[] = {
        {"AUDIO", {2352, true}},       {"CDG", {2448, false}},        {"MODE1/2048", {2048, false}},
        {"MODE1/2352", {2352, false}}, {"MODE2/2048", {2048, false}}, {"MODE2/2324", {2324, false}},
        {"MODE2/2336", {2336, false}}, {"MODE2/2352", {2352, false}}, {"CDI/2336", {2336, false}},
        {"CDI/2352", {2352, false}},
    };
    // Names match exactly, and callers pass them upper-cased.
    for (const auto& m : modes)
        if (mode == m.name)
            return m.mode;
    return std::nullopt;
}

std::optional<TrackMode> tocTrackMode(const QByteArray& mode) {
    static const struct {
        const char* name;
        TrackMode mode;
    } modes[] = {
        {"AUDIO", {2352, true}},        {"MODE0", {2336, false}},
        {"MODE1", {2048, false}},       {"MODE1_RAW", {2352, false}},
        {"MODE2", {2336, false}},       {"MODE2_FORM1", {2048, false}},
        {"MODE2_FORM2", {2324, false}}, {"MODE2_FORM_MIX", {2336, false}},
        {"MODE2_RAW", {2352, false}},
    };
    for (const auto& m : modes)
        if (mode == m.name)
            return m.mode;
    return std::nullopt;
}

bool hasSuffix(const QByteArray& name, const char* suffix) {
    // Case is ignored, so "DISC.BIN" ends in ".bin".
    return name.toLower().endsWith(suffix);
}

// The kind of a cue sheet's FILE from its type word, or from the name when
// the word is missing or unknown.
std::optional<SheetFile::Kind> cueFileKind(const QByteArray& type) {
    // `type` arrives upper-cased; an empty or unknown word gives nothing, and the caller then goes
    // by the file name.
    if (type == "BINARY")
        return SheetFile::Kind::LittleEndian;
    if (type == "MOTOROLA")
        return SheetFile::Kind::BigEndian;
    static const char* const sounds[] = {"WAVE", "AIFF", "FLAC", "MP3", "OGG", "AU"};
    for (const char* s : sounds)
        if (type == s)
            return SheetFile::Kind::Sound;
    return std::nullopt;
}

SheetFile::Kind kindFromName(const QByteArray& name) {
    // Only these three extensions are read as raw little-endian data; any other name is left to
    // libsndfile as a sound file.
    for (const char* raw : {".bin", ".img", ".raw"})
        if (hasSuffix(name, raw))
            return SheetFile::Kind::LittleEndian;
    return SheetFile::Kind::Sound;
}

int addFile(DiscSheet& sheet, const QByteArray& name, SheetFile::Kind kind) {
    // A FILE repeated with the same name and kind reuses its entry, so that file is opened and
    // measured once; the same name with another kind makes a second entry.
    for (size_t i = 0; i < sheet.files.size(); ++i)
        if (sheet.files[i].name == name && sheet.files[i].kind == kind)
            return int(i);
    sheet.files.push_back({name, kind});
    return int(sheet.files.size() - 1);
}

// The rest of a FILE line: a quoted name, or an unquoted one that may hold
// spaces when a type word ends the line; then the type word.
std::pair<QByteArray, QByteArray> splitFileLine(const QByteArray& rest) {
    if (rest.startsWith('"')) {
        // A quoted name ends at the next quote; when there is none, everything after the opening
        // quote is the name and no type is given.
        const qsizetype end = rest.indexOf('"', 1);
        if (end < 0)
            return {rest.mid(1), QByteArray()};
        return {rest.mid(1, end - 1), rest.mid(end + 1).trimmed().toUpper()};
    }
    qsizetype space = rest.size();
    // This steps back to just after the last whitespace, so `space` is where the last word begins.
    while (space > 0 && !QChar::isSpace(uchar(rest[space - 1])))
        --space;
    if (space > 0) {
        const QByteArray type = rest.mid(space).toUpper();
        // The last word counts as the type only when it is a known one: "my song.wav WAVE" gives
        // the name "my song.wav", while "my song.wav" alone stays whole and its kind comes from
        // the name.
        if (cueFileKind(type))
            return {rest.left(space).trimmed(), type};
    }
    return {rest, QByteArray()};
}

} // namespace

QString sheetNameText(const QByteArray& name) {
    // Turns a sheet's name bytes into text for messages.
    return readableName(decodeHostName(std::string_view(name.constData(), size_t(name.size()))));
}

// ---------------------------------------------------------------- cue sheets

namespace {

// Some programs write their sheets in UTF-16 with a byte order mark; the
// rest of the reading works on UTF-8 (or the bytes as they are).
QByteArray utf16ToUtf8(const QByteArray& bytes) {
    // FF FE marks little-endian UTF-16 and FE FF big-endian; text with neither mark is passed on
    // unchanged.
    const bool little = bytes.startsWith("\xFF\xFE");
    if (!little && !bytes.startsWith("\xFE\xFF"))
        return bytes;
    std::u16string units;
    // Code units start after the two-byte mark, and an odd last byte is dropped.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = char16_t(uchar(bytes[i])), b = char16_t(uchar(bytes[i + 1]));
        units.push_back(little ? char16_t(a | b << 8) : char16_t(a << 8 | b));
    }
    return QString::fromStdU16String(units).toUtf8();
}

// A TRACK as read, before its spans are made; `line` points failures at its TRACK line.
struct CueTrack {
    int number = 0;
    TrackMode mode{2352, true};
    qint64 pregap = 0, postgap = 0; // sectors of silence that no file holds
    int firstPoint = -1;            // its first INDEX among the points
    // The highest INDEX number seen so far, so that numbers must rise; starting at -1 lets INDEX
    // 00 come first.
    int lastIndex = -1;
    bool hasIndex1 = false;
    int line = 0;
};

// An INDEX line: a position in one FILE block.
struct CuePoint {
    // `block` indexes the FILE lines and `track` indexes the tracks vector, not the track number;
    // `sector` is the INDEX time in sectors from the start of that FILE.
    int block = 0;
    qint64 sector = 0;
    int track = 0;
    int number = 0;
};

struct CueBlock {
    int file = 0;
    int trackBefore = -1; // the track declared last when the FILE line came
};

} // namespace

Expected<DiscSheet> parseCueSheet(const QByteArray& bytes) {
    const QByteArray text = utf16ToUtf8(bytes);
    DiscSheet sheet;
    std::vector<CueBlock> blocks;
    std::vector<CueTrack> tracks;
    std::vector<CuePoint> points;
    const QList<QByteArray> lines = text.split('\n');
    int lineNo = 0;
    for (QByteArray line : lines) {
        ++lineNo;
        // A UTF-8 byte order mark is dropped from the first line.
        if (lineNo == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        // Trimming also drops a '\r' left by CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        qsizetype space = 0;
        while (space < line.size() && !QChar::isSpace(uchar(line[space])))
            ++space;
        const QByteArray keyword = line.left(space).toUpper();
        const QByteArray rest = line.mid(space).trimmed();
        // Runs of whitespace are collapsed first, so words split on single spaces.
        const QList<QByteArray> words = rest.simplified().split(' ');

        if (keyword == "FILE") {
            auto [name, type] = splitFileLine(rest);
            if (name.isEmpty())
                return lineFailure(lineNo, QStringLiteral("FILE names no file."));
            const SheetFile::Kind kind = cueFileKind(type).value_or(kindFromName(name));
            // Each FILE line opens a new block even when it names a file already listed;
            // `trackBefore` is -1 when no TRACK has come yet.
            blocks.push_back({addFile(sheet, name, kind), int(tracks.size()) - 1});
        } else if (keyword == "TRACK") {
            if (blocks.empty())
                return lineFailure(lineNo, QStringLiteral("TRACK comes before any FILE."));
            const auto number = parseDigits(words.value(0), 99);
            if (!number || *number < 1)
                return lineFailure(lineNo,
                                   QStringLiteral("the track number %1 is not one of 1 to 99.")
                                       .arg(quoted(words.value(0))));
            // Numbers must rise but may skip, so tracks 1, 3 and 4 are accepted.
            if (!tracks.empty() && *number <= tracks.back().number)
                return lineFailure(lineNo, QStringLiteral("track %1 comes after track %2.")
                                               .arg(*number)
                                               .arg(tracks.back().number));
            // A missing mode gives an empty word, which matches no known mode.
            const auto mode = cueTrackMode(words.value(1).toUpper());
            if (!mode)
                return lineFailure(
                    lineNo, QStringLiteral("track %1 has a mode this program does not know (%2).")
                                .arg(*number)
                                .arg(quoted(words.value(1))));
            CueTrack track;
            track.number = int(*number);
            track.mode = *mode;
            track.line = lineNo;
            tracks.push_back(track);
        } else if (keyword == "INDEX") {
            if (tracks.empty())
                return lineFailure(lineNo, QStringLiteral("INDEX comes before any TRACK."));
            CueTrack& track = tracks.back();
            const auto number = parseDigits(words.value(0), 99);
            const auto sector = parseMsf(words.value(1));
            // The line must hold exactly the number and the time; anything more is refused.
            if (!number || !sector || words.size() != 2)
                return lineFailure(lineNo,
                                   QStringLiteral("INDEX needs a number and a time mm:ss:ff."));
            if (*number <= track.lastIndex)
                return lineFailure(lineNo, QStringLiteral("INDEX %1 of track %2 is out of order.")
                                               .arg(*number)
                                               .arg(track.number));
            const int block = int(blocks.size()) - 1;
            // Within one FILE the times may not go backwards, even across tracks, though an equal
            // time is accepted; a new FILE starts its times again from zero.
            if (!points.empty() && points.back().block == block && points.back().sector > *sector)
                return lineFailure(
                    lineNo, QStringLiteral("INDEX %1 of track %2 lies before the index above it.")
                                .arg(*number)
                                .arg(track.number));
            if (track.firstPoint < 0)
                track.firstPoint = int(points.size());
            track.lastIndex = int(*number);
            track.hasIndex1 = track.hasIndex1 || *number == 1;
            // Points end up in FILE block order because `block` only grows; the layout below
            // relies on that to walk them block by block.
            points.push_back({block, *sector, int(tracks.size()) - 1, int(*number)});
        } else if (keyword == "PREGAP" || keyword == "POSTGAP") {
            if (tracks.empty())
                return lineFailure(
                    lineNo,
                    QStringLiteral("%1 comes before any TRACK.").arg(QString::fromLatin1(keyword)));
            const auto sectors = parseMsf(words.value(0));
            if (!sectors)
                return lineFailure(
                    lineNo,
                    QStringLiteral("%1 needs a time mm:ss:ff.").arg(QString::fromLatin1(keyword)));
            (keyword == "PREGAP" ? tracks.back().pregap : tracks.back().postgap) = *sectors;
        }
        // REM, TITLE, PERFORMER, FLAGS, ISRC, CATALOG and the like say
        // nothing about where the audio lies.
    }
    if (tracks.empty())
        return SheetResult::failure(QStringLiteral("the sheet names no tracks."));
    // Every track needs INDEX 01, because that point is where its start is anchored below.
    for (const CueTrack& t : tracks)
        if (!t.hasIndex1)
            return lineFailure(t.line, QStringLiteral("track %1 has no INDEX 01.").arg(t.number));

    // The disc, FILE block by FILE block. A block's tracks run from one
    // index to the next in the same file, the last to the end of the file;
    // PREGAP and POSTGAP add silence that no file holds.
    sheet.tracks.resize(tracks.size());
    // A POSTGAP is held back until the next track's first index or the end of the sheet, and it
    // goes in just before that track's PREGAP.
    int postgapOwner = -1; // the track whose data came last
    // Silence spans have no file and take the mode's audio flag and the track number, starting on
    // a sector boundary.
    auto addSilence = [&](qint64 sectors, int track) {
        SheetSpan span;
        span.frames = sectors * kCdFramesPerSector;
        span.audio = tracks[size_t(track)].mode.audio;
        span.alignStart = true;
        span.track = tracks[size_t(track)].number;
        sheet.spans.push_back(span);
    };
    size_t p = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const int file = blocks[b].file;
        const bool raw = sheet.files[size_t(file)].kind != SheetFile::Kind::Sound;
        size_t q = p;
        // Points p to q - 1 are this block's indexes.
        while (q < points.size() && points[q].block == int(b))
            ++q;
        // What comes before the block's first index (all of it when the
        // block has none) carries on the track before.
        const int leadTrack = p < q ? points[p].track : blocks[b].trackBefore;
        const TrackMode leadMode =
            leadTrack >= 0 ? tracks[size_t(leadTrack)].mode : TrackMode{2352, true};
        const qint64 firstSector = p < q ? points[p].sector : -1;
        qint64 byte = 0;
        // A block whose first index is at 00:00:00 needs no leading span; one with no index (-1)
        // reads its file to the end.
        if (firstSector != 0) {
            SheetSpan span;
            span.file = file;
            span.frames = firstSector < 0 ? -1 : firstSector * kCdFramesPerSector;
            span.blockBytes = leadMode.sectorBytes;
            span.audio = leadMode.audio;
            span.alignStart = true;
            span.track = leadTrack >= 0 ? tracks[size_t(leadTrack)].number : 0;
            sheet.spans.push_back(span);
            // Raw byte positions then begin after the leading sectors: 150 sectors of 2352-byte
            // audio put the first index at byte 352800.
            if (firstSector > 0)
                byte = firstSector * leadMode.sectorBytes;
        }
        for (size_t i = p; i < q; ++i) {
            const CuePoint& point = points[i];
            const CueTrack& track = tracks[size_t(point.track)];
            // At a track's first index, the pending postgap of the track before it and then this
            // track's own PREGAP go in ahead of its data.
            if (track.firstPoint == int(i)) {
                if (postgapOwner >= 0 && tracks[size_t(postgapOwner)].postgap > 0)
                    addSilence(tracks[size_t(postgapOwner)].postgap, postgapOwner);
                postgapOwner = -1;
                if (track.pregap > 0)
                    addSilence(track.pregap, point.track);
            }
            // INDEX 01 anchors the track at the start of the span pushed next, 0 frames in.
            if (point.number == 1)
                sheet.tracks[size_t(point.track)] = {track.number, track.mode.audio,
                                                     int(sheet.spans.size()), 0};
            const qint64 next = i + 1 < q ? points[i + 1].sector : -1;
            SheetSpan span;
            span.file = file;
            // Raw files are addressed in bytes from the running counter, sound files in 44.1 kHz
            // frames taken straight from the index time.
            span.offset = raw ? byte : point.sector * kCdFramesPerSector;
            // A span runs to the next index of the same FILE, whatever track that index belongs
            // to; the last one runs to the end of the file (-1).
            span.frames = next < 0 ? -1 : (next - point.sector) * kCdFramesPerSector;
            span.blockBytes = track.mode.sectorBytes;
            span.audio = track.mode.audio;
            span.alignStart = true;
            span.track = track.number;
            sheet.spans.push_back(span);
            // The counter steps by this track's own sector size, so a 2048-byte MODE1 track of 10
            // sectors moves the next index 20480 bytes on, not 23520.
            if (next >= 0)
                byte += (next - point.sector) * track.mode.sectorBytes;
            postgapOwner = point.track;
        }
        p = q;
    }
    // The last track's postgap closes the disc.
    if (postgapOwner >= 0 && tracks[size_t(postgapOwner)].postgap > 0)
        addSilence(tracks[size_t(postgapOwner)].postgap, postgapOwner);
    return sheet;
}

// ------------------------------------------------------ tables of contents

namespace {

// `quoted` keeps a quoted string apart from a word with the same letters, so "TRACK" in quotes is
// a name, not a statement.
struct TocToken {
    QByteArray text;
    bool quoted = false;
    int line = 0;
};

// Words, quoted strings and braces; "//" starts a comment to the end of
// the line.
std::vector<TocToken> tocTokens(const QByteArray& text) {
    std::vector<TocToken> tokens;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (QChar::isSpace(uchar(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // A comment is skipped up to its newline, which the next step counts.
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '"') {
            TocToken token{QByteArray(), true, line};
            ++i;
            while (i < n && text[i] != '"') {
                // A backslash takes the next character as it is, so \" puts a quote in the name.
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                // A newline inside quotes still counts toward the line numbers of later tokens.
                if (text[i] == '\n')
                    ++line;
                token.text += text[i++];
            }
            // An unclosed string ends at the end of the text.
            ++i; // the closing quote
            tokens.push_back(std::move(token));
        } else if (c == '{' || c == '}') {
            tokens.push_back({QByteArray(1, c), false, line});
            ++i;
        } else {
            const qsizetype start = i;
            // A word stops at whitespace, a quote, a brace or a "//", so a word token is never
            // empty.
            while (i < n && !QChar::isSpace(uchar(text[i])) && text[i] != '"' && text[i] != '{' &&
                   text[i] != '}' && !(text[i] == '/' && i + 1 < n && text[i + 1] == '/'))
                ++i;
            tokens.push_back({text.mid(start, i - start), false, line});
        }
    }
    return tokens;
}

// A time of a table of contents: "mm:ss:ff", or a count of samples.
std::optional<qint64> tocFrames(const TocToken& token) {
    if (token.quoted)
        return std::nullopt;
    // A time with colons is read as sectors and turned into frames, so "00:00:02" is 2 * 588 =
    // 1176 frames; a bare number is already a count of 44.1 kHz frames.
    if (token.text.contains(':')) {
        const auto sectors = parseMsf(token.text);
        return sectors ? std::optional<qint64>(*sectors * kCdFramesPerSector) : std::nullopt;
    }
    return parseDigits(token.text, kMaxFrames);
}

class TocParser {
public:
    explicit TocParser(const QByteArray& text) : tokens_(tocTokens(text)) {}

    SheetResult parse() {
        // Statements before the first TRACK describe the disc; only the disc type, CATALOG with
        // its number, and CD_TEXT blocks are accepted.
        while (more() && !isWord("TRACK")) {
            if (isWord("CD_DA") || isWord("CD_ROM") || isWord("CD_ROM_XA") || isWord("CD_I")) {
                ++k_;
            } else if (isWord("CATALOG")) {
                k_ += 2;
            } else if (isWord("CD_TEXT")) {
                if (auto failed = skipBlock())
                    return *failed;
            } else {
                return unknown();
            }
        }
        // Each pass reads one TRACK statement and everything up to the next TRACK.
        while (more()) {
            if (auto failed = parseTrack())
                return *failed;
        }
        if (sheet_.tracks.empty())
            return SheetResult::failure(QStringLiteral("the table of contents names no tracks."));
        return sheet_;
    }

private:
    bool more() const { return k_ < tokens_.size(); }
    const TocToken& token() const { return tokens_[k_]; }
    // At the end of the tokens, failures point at the last token's line.
    int line() const { return more() ? token().line : (tokens_.empty() ? 1 : tokens_.back().line); }
    bool isWord(const char* word) const {
        return more() && !token().quoted && token().text.toUpper() == word;
    }
    std::optional<SheetResult> fail(const QString& what) const { return lineFailure(line(), what); }
    SheetResult unknown() const {
        return lineFailure(line(), QStringLiteral("%1 is not a statement of a table of contents.")
                                       .arg(quoted(token().text)));
    }

    // CD_TEXT { ... }, braces nested.
    std::optional<SheetResult> skipBlock() {
        ++k_;
        // The CD_TEXT word has been passed, and the block must open right after it.
        if (!more() || token().quoted || token().text != "{")
            return fail(QStringLiteral("CD_TEXT needs a block in braces."));
        int depth = 0;
        for (; more(); ++k_) {
            // Braces inside quoted strings are text and do not change the depth.
            if (token().quoted)
                continue;
            if (token().text == "{")
                ++depth;
            else if (token().text == "}" && --depth == 0) {
                ++k_;
                return std::nullopt;
            }
        }
        return fail(QStringLiteral("a CD_TEXT block is not closed."));
    }

    std::optional<qint64> takeFrames() {
        if (!more())
            return std::nullopt;
        const auto frames = tocFrames(token());
        // The token is taken only when it is a time, so an optional time that is absent leaves the
        // next statement in place.
        if (frames)
            ++k_;
        return frames;
    }

    // A length of data: "mm:ss:ff" sectors, or a count of bytes in blocks
    // of `blockBytes`; as frames, 588 to a sector.
    std::optional<qint64> takeDataLength(int blockBytes) {
        if (!more() || token().quoted)
            return std::nullopt;
        if (token().text.contains(':'))
            return takeFrames();
        const auto bytes = parseDigits(token().text, kMaxByteOffset);
        if (!bytes)
            return std::nullopt;
        ++k_;
        // Bytes turn into frames at 588 per block: 20480 bytes of 2048-byte MODE1 blocks give 5880
        // frames, or 10 sectors, and bytes short of a whole block round down.
        return *bytes * kCdFramesPerSector / blockBytes;
    }

    std::optional<SheetResult> parseTrack() {
        if (!isWord("TRACK"))
            return std::optional<SheetResult>(unknown());
        ++k_;
        const auto mode = more() ? tocTrackMode(token().text.toUpper()) : std::nullopt;
        if (!mode)
            return fail(QStringLiteral("TRACK needs a mode such as AUDIO."));
        ++k_;
        // An optional sub-channel word after the mode is skipped.
        if (isWord("RW") || isWord("RW_RAW"))
            ++k_;
        if (sheet_.tracks.size() >= 99)
            return fail(QStringLiteral("a disc holds no more than 99 tracks."));
        // Tracks are numbered in the order they appear, starting from 1.
        const int number = int(sheet_.tracks.size()) + 1;
        const size_t firstSpan = sheet_.spans.size();
        // By default the track starts at the beginning of its first span; START or PREGAP moves
        // the anchor.
        SheetTrack track{number, mode->audio, int(firstSpan), 0};
        bool started = false;
        // Only one START or PREGAP is allowed per track, since each one sets the anchor.
        auto setStart = [&](int span, qint64 frames) -> std::optional<SheetResult> {
            if (started)
                return fail(
                    QStringLiteral("track %1 has more than one START or PREGAP.").arg(number));
            started = true;
            track.anchorSpan = span;
            track.anchorFrames = frames;
            return std::nullopt;
        };
        // alignStart is not set on these, so within a track they pack frame-exactly after whatever
        // comes before them.
        auto addSilence = [&](qint64 frames) {
            SheetSpan span;
            span.frames = frames;
            span.audio = mode->audio;
            span.track = number;
            sheet_.spans.push_back(span);
        };
        while (more() && !isWord("TRACK")) {
            if (isWord("NO")) {
                // NO COPY and NO PRE_EMPHASIS: the word after NO is skipped along with it, as
                // ISRC's code is below.
                k_ += 2;
            } else if (isWord("COPY") || isWord("PRE_EMPHASIS") || isWord("TWO_CHANNEL_AUDIO") ||
                       isWord("FOUR_CHANNEL_AUDIO")) {
                ++k_;
            } else if (isWord("ISRC")) {
                k_ += 2;
            } else if (isWord("CD_TEXT")) {
                if (auto failed = skipBlock())
                    return failed;
            } else if (isWord("PREGAP")) {
                ++k_;
                const auto frames = takeFrames();
                if (!frames)
                    return fail(QStringLiteral("PREGAP needs a time."));
                addSilence(*frames);
                // After a pre-gap the track starts at the next span, so the silence becomes its
                // pre-gap, and the check at the end requires data after it.
                if (auto failed = setStart(int(sheet_.spans.size()), 0))
                    return failed;
            } else if (isWord("SILENCE")) {
                ++k_;
                const auto frames = takeFrames();
                if (!frames)
                    return fail(QStringLiteral("SILENCE needs a time."));
                addSilence(*frames);
            } else if (isWord("ZERO")) {
                ++k_;
                // A ZERO length is counted in sectors of the track's mode, or of the mode named
                // after ZERO.
                int blockBytes = mode->sectorBytes;
                if (const auto zeroMode = more() && !token().quoted
                                              ? tocTrackMode(token().text.toUpper())
                                              : std::nullopt) {
                    blockBytes = zeroMode->sectorBytes;
                    ++k_;
                }
                if (isWord("RW") || isWord("RW_RAW"))
                    ++k_;
                const auto frames = takeDataLength(blockBytes);
                if (!frames)
                    return fail(QStringLiteral("ZERO needs a length."));
                addSilence(*frames);
            } else if (isWord("END")) {
                ++k_; // where the post-gap starts: nothing moves
                // The optional time is consumed and otherwise ignored.
                takeFrames();
            } else if (isWord("FILE") || isWord("AUDIOFILE") || isWord("DATAFILE")) {
                const bool data = isWord("DATAFILE");
                ++k_;
                if (!more() || (!token().quoted && token().text.isEmpty()))
                    return fail(QStringLiteral("FILE needs a file name."));
                const QByteArray name = token().text;
                ++k_;
                bool swap = false;
                if (!data && isWord("SWAP")) {
                    swap = true;
                    ++k_;
                }
                qint64 byteOffset = 0;
                if (more() && !token().quoted && token().text.startsWith('#')) {
                    // "#44" or "# 44"
                    QByteArray digits = token().text.mid(1);
                    ++k_;
                    if (digits.isEmpty() && more() && !token().quoted)
                        digits = tokens_[k_++].text;
                    const auto offset = parseDigits(digits, kMaxByteOffset);
                    if (!offset)
                        return fail(QStringLiteral("\"#%1\" is not a byte offset.")
                                        .arg(sheetNameText(digits)));
                    byteOffset = *offset;
                }
                SheetSpan span;
                span.track = number;
                span.audio = mode->audio;
                if (data) {
                    if (mode->audio)
                        return fail(QStringLiteral(
                                        "DATAFILE belongs in a data track, and track %1 is audio.")
                                        .arg(number));
                    const auto length = takeDataLength(mode->sectorBytes);
                    // A DATAFILE length must cover whole sectors; without a length the file is
                    // read to its end (-1).
                    if (length && *length % kCdFramesPerSector != 0)
                        return fail(
                            QStringLiteral("the length of a DATAFILE must be whole sectors."));
                    span.file = addFile(sheet_, name, SheetFile::Kind::LittleEndian);
                    span.offset = byteOffset;
                    span.frames = length.value_or(-1);
                    // Data spans keep the mode's sector size, which the layout uses to check that
                    // the file holds whole sectors.
                    span.blockBytes = mode->sectorBytes;
                } else {
                    if (!mode->audio)
                        return fail(
                            QStringLiteral("FILE holds audio, and track %1 is a data track.")
                                .arg(number));
                    const auto start = takeFrames();
                    if (!start)
                        return fail(QStringLiteral("FILE needs a start time."));
                    // No length, or 0: to the end of the file.
                    const qint64 length = takeFrames().value_or(0);
                    // Only a ".wav" name, in any case, is read through libsndfile; any other audio
                    // file is raw 16-bit stereo, big-endian unless SWAP was given.
                    const bool sound = hasSuffix(name, ".wav");
                    span.file = addFile(sheet_, name,
                                        sound  ? SheetFile::Kind::Sound
                                        : swap ? SheetFile::Kind::LittleEndian
                                               : SheetFile::Kind::BigEndian);
                    // A sound file is addressed in frames; a raw one in bytes, with the start time
                    // at 4 bytes a frame: "#44" and a start of 00:00:01 give 44 + 588 * 4 = 2396.
                    span.offset = sound ? *start : byteOffset + *start * 4;
                    span.frames = length > 0 ? length : -1;
                    span.blockBytes = 4;
                    // One 4-byte block per frame, so the layout checks raw audio files for whole
                    // samples rather than whole sectors.
                    span.blockFrames = 1;
                }
                sheet_.spans.push_back(span);
            } else if (isWord("FIFO")) {
                return fail(QStringLiteral("FIFO data cannot be played from an image."));
            } else if (isWord("START")) {
                ++k_;
                // A START time counts frames from the start of the track's first span and may
                // reach into later spans; the layout adds it to that span's position.
                const auto frames = takeFrames();
                // Without a time the start is here, where the next data begins.
                auto failed = frames ? setStart(int(firstSpan), *frames)
                                     : setStart(int(sheet_.spans.size()), 0);
                if (failed)
                    return failed;
            } else if (isWord("INDEX")) {
                ++k_;
                // Index times are checked and then dropped; only the track start is kept.
                if (!takeFrames())
                    return fail(QStringLiteral("INDEX needs a time."));
            } else {
                return std::optional<SheetResult>(unknown());
            }
        }
        // A track must hold at least one span, and its anchor must name one of them.
        if (sheet_.spans.size() == firstSpan)
            return fail(QStringLiteral("track %1 holds nothing.").arg(number));
        if (size_t(track.anchorSpan) >= sheet_.spans.size())
            return fail(QStringLiteral("track %1 holds nothing after its START.").arg(number));
        // Only a track's first span is set to start on a sector boundary, so each track's data
        // begins on a whole sector.
        sheet_.spans[firstSpan].alignStart = true;
        sheet_.tracks.push_back(track);
        return std::nullopt;
    }

    std::vector<TocToken> tokens_;
    size_t k_ = 0;
    DiscSheet sheet_;
};

} // namespace

Expected<DiscSheet> parseTocFile(const QByteArray& text) {
    return TocParser(text).parse();
}

// ------------------------------------------------------------------ layout

Expected<DiscLayout> layOutDisc(const DiscSheet& sheet, const std::vector<qint64>& fileSizes) {
    using Result = Expected<DiscLayout>;
    // `fileSizes` must follow `sheet.files` one for one: bytes for raw files and frames for sound
    // files, matching how spans give their offsets.
    if (fileSizes.size() != sheet.files.size())
        return Result::failure(QStringLiteral("its data files could not all be measured."));
    // Marks the spans where a track starts, for the check below.
    std::vector<bool> anchor(sheet.spans.size(), false);
    for (const SheetTrack& t : sheet.tracks) {
        if (t.anchorSpan < 0 || size_t(t.anchorSpan) >= sheet.spans.size())
            return Result::failure(QStringLiteral("track %1 has no start.").arg(t.number));
        anchor[size_t(t.anchorSpan)] = true;
    }
    // Rounds up to a whole sector: 589 gives 1176, 588 stays 588 and 0 stays 0.
    auto roundUp = [](qint64 frame) {
        return (frame + kCdFramesPerSector - 1) / kCdFramesPerSector * kCdFramesPerSector;
    };

    // Where each stretch starts in its file first: a track that starts past
    // the end of its file says more than the track before it running short.
    for (size_t i = 0; i < sheet.spans.size(); ++i) {
        const SheetSpan& s = sheet.spans[i];
        if (s.file < 0)
            continue;
        const qint64 size = fileSizes[size_t(s.file)];
        // An empty file is refused wherever a span reads from it, unless that span has an exact
        // length of 0.
        if (size == 0 && s.frames != 0)
            return Result::failure(QStringLiteral("its data file \"%1\" is empty.")
                                       .arg(sheetNameText(sheet.files[size_t(s.file)].name)));
        // An offset past the end is refused, and so is a track that would start exactly at the end
        // of its file with nothing left to read.
        if (s.offset > size || (anchor[i] && s.frames < 0 && s.offset == size))
            return Result::failure(
                QStringLiteral("track %1 starts after the end of its data file \"%2\".")
                    .arg(s.track)
                    .arg(sheetNameText(sheet.files[size_t(s.file)].name)));
    }

    DiscLayout layout;
    std::vector<qint64> spanStart(sheet.spans.size());
    qint64 cursor = 0;
    for (size_t i = 0; i < sheet.spans.size(); ++i) {
        const SheetSpan& s = sheet.spans[i];
        // Aligned spans start on the next sector boundary; the frames skipped that way play as
        // silence, since no segment covers them.
        if (s.alignStart)
            cursor = roundUp(cursor);
        spanStart[i] = cursor;
        qint64 frames = s.frames;
        if (s.file >= 0) {
            const SheetFile& file = sheet.files[size_t(s.file)];
            const QString name = sheetNameText(file.name);
            const qint64 size = fileSizes[size_t(s.file)];
            const bool raw = file.kind != SheetFile::Kind::Sound;
            const qint64 available = size - s.offset;
            if (raw) {
                if (frames < 0) {
                    // A span that runs to the end of a raw file needs whole blocks after its
                    // offset, so a file of an odd size is refused here.
                    if (available % s.blockBytes != 0)
                        return Result::failure(
                            s.blockFrames == 1
                                ? QStringLiteral("its data file \"%1\" does not hold whole samples "
                                                 "of 4 bytes.")
                                      .arg(name)
                                : QStringLiteral("its data file \"%1\" does not hold whole sectors "
                                                 "of %2 bytes.")
                                      .arg(name)
                                      .arg(s.blockBytes));
                    // In a table-of-contents audio span of 4-byte blocks holding 1 frame each,
                    // 10000 bytes give 2500 frames.
                    frames = available / s.blockBytes * s.blockFrames;
                } else if (frames / s.blockFrames > available / s.blockBytes) {
                    // A fixed length longer than the whole blocks left after the offset means the
                    // file ends inside the span.
                    return Result::failure(
                        QStringLiteral("its data file \"%1\" ends inside track %2.")
                            .arg(name)
                            .arg(s.track));
                }
            } else if (frames < 0) {
                // Sound sizes and offsets are already frames, so whatever is left of the file is
                // the span's length.
                frames = available;
            } else if (frames > available) {
                return Result::failure(QStringLiteral("its data file \"%1\" ends inside track %2.")
                                           .arg(name)
                                           .arg(s.track));
            }
        }
        // Spans of data tracks get file -1 and so play as silence, and empty spans make no
        // segment; because the cursor only grows, segments come out sorted and without overlap.
        if (frames > 0)
            layout.segments.push_back({cursor, frames, s.audio ? s.file : -1, s.offset});
        cursor += std::max<qint64>(frames, 0);
    }
    // The lead-out begins at the first sector boundary at or after the last frame.
    cursor = roundUp(cursor);
    // Track starts below round up the same way: an anchor span starting at frame 1176 with 300
    // frames in gives 1476, rounded up to 1764, which is sector 3.
    layout.leadoutLsn = cursor / kCdFramesPerSector;
    // A start inside a sector moves on to the next one, as cdrdao rounds
    // a pre-gap up to whole sectors.
    for (const SheetTrack& t : sheet.tracks)
        layout.tracks.push_back(
            {t.number,
             roundUp(spanStart[size_t(t.anchorSpan)] + t.anchorFrames) / kCdFramesPerSector,
             t.audio});
    return layout;
}

} // namespace gb
