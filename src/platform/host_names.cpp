// Host names to text and back, escaping the bytes that are not UTF-8 as lone
// surrogates (U+DC80 + byte) so that every name survives the round trip.
#include "platform/host_names.h"

namespace gb {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // escaped byte b is kEscapeBase + b
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool isEscape(char16_t u) {
    return u >= kFirstEscape && u <= kLastEscape;
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `s` (1 to 4)
// and its code point, or 0 when the first byte starts none. Overlong forms,
// encoded surrogates and code points above U+10FFFF are not well-formed.
int wellFormedSequence(const unsigned char* s, std::size_t n, char32_t& cp) {
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // below: overlong
        if (b0 == 0xED)
            hi = 0x9F; // above: a surrogate
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90; // below: overlong
        if (b0 == 0xF4)
            hi = 0x8F; // above: beyond U+10FFFF
    } else {
        return 0;
    }
    if (n < std::size_t(len) || s[1] < lo || s[1] > hi)
        return 0;
    for (int i = 2; i < len; ++i)
        if (!isContinuation(s[i]))
            return 0;
    static constexpr unsigned char kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    cp = b0 & kLeadMask[len];
    for (int i = 1; i < len; ++i)
        cp = (cp << 6) | (s[i] & 0x3F);
    return len;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

QString decodeHostName(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Most names are plain ASCII: one pass to tell, one copy.
    std::size_t ascii = 0;
    while (ascii < n && s[ascii] < 0x80)
        ++ascii;
    if (ascii == n)
        return QString::fromLatin1(bytes.data(), qsizetype(n));
    QString out;
    out.reserve(qsizetype(n));
    out.append(QLatin1StringView(bytes.data(), qsizetype(ascii)));
    for (std::size_t i = ascii; i < n;) {
        char32_t cp = 0;
        const int len = wellFormedSequence(s + i, n - i, cp);
        if (len == 0) {
            out.append(QChar(char16_t(kEscapeBase + s[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += std::size_t(len);
    }
    return out;
}

std::string encodeHostName(QStringView text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (isEscape(u)) {
            out += char(u - kEscapeBase);
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

QString hostPathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return decodeHostName(path.native());
#endif
}

std::filesystem::path hostPathFromText(QStringView text) {
#ifdef _WIN32
    return std::filesystem::path(text.toString().toStdWString());
#else
    return std::filesystem::path(encodeHostName(text));
#endif
}

std::string hostPathBytes(const std::filesystem::path& path) {
#ifdef _WIN32
    return hostPathText(path).toStdString();
#else
    return path.native();
#endif
}

// Whether text[i] is an escaped byte: a low surrogate in the escape range
// that is not the second half of a pair (U+10080 is D800 DC80).
static bool escapedAt(QStringView text, qsizetype i) {
    return isEscape(text[i].unicode()) && !(i > 0 && text[i - 1].isHighSurrogate());
}

bool hasEscapedBytes(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (escapedAt(text, i))
            return true;
    return false;
}

QString readableName(const QString& text) {
    if (!hasEscapedBytes(text))
        return text;
    QString shown = text;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (escapedAt(text, i))
            shown[i] = QLatin1Char('?');
    return shown;
}

} // namespace gb
