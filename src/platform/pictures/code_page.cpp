// Windows code pages through glibc's iconv, which knows all of them.
#include "platform/pictures/code_page.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace gb::metafile {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Longest byte sequence of one character in the code pages fonts name.
constexpr std::size_t kMaxCharBytes = 2;
// Code points one character may decode to (a letter and its marks).
constexpr std::size_t kMaxCodes = 4;

class Converter {
public:
    explicit Converter(int codePage) {
        const std::string name = "CP" + std::to_string(codePage);
        cd_ = iconv_open("UTF-32LE", name.c_str());
    }
    ~Converter() {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != iconv_t(-1); }

    // Converts exactly `length` bytes as one character into `out`; the
    // number of code points written, or -1 when the bytes are an incomplete
    // sequence (EINVAL) and -2 when they are not valid (EILSEQ).
    int convert(const std::uint8_t* data, std::size_t length, std::array<char32_t, kMaxCodes>& out) {
        std::array<char, kMaxCharBytes> in{};
        std::memcpy(in.data(), data, length);
        char* inPtr = in.data();
        std::size_t inLeft = length;
        std::array<char, kMaxCodes * 4> buffer{};
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        const int error = r == std::size_t(-1) ? errno : 0;
        // Code pages with combining marks hold a letter back until they see
        // what follows; each character here stands alone, so flush it.
        if (error == 0 && inLeft == 0)
            iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (error == EINVAL || (error == 0 && inLeft != 0))
            return -1;
        if (error != 0)
            return -2;
        const std::size_t count = (buffer.size() - outLeft) / 4;
        for (std::size_t i = 0; i < count; ++i) {
            const auto* b = reinterpret_cast<const unsigned char*>(buffer.data() + 4 * i);
            out[i] = char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
        }
        return int(count);
    }

private:
    iconv_t cd_;
};

} // namespace

std::optional<std::vector<CodedChar>> decodeCodePage(Bytes bytes, int codePage) {
    Converter converter(codePage);
    if (!converter.ok())
        return std::nullopt;
    std::vector<CodedChar> out;
    out.reserve(bytes.size());
    std::array<char32_t, kMaxCodes> codes{};
    std::size_t i = 0;
    while (i < bytes.size()) {
        int count = -1;
        std::size_t length = 0;
        // A lead byte is incomplete alone; take its trail byte with it.
        for (std::size_t n = 1; n <= kMaxCharBytes && i + n <= bytes.size() && count == -1; ++n) {
            count = converter.convert(bytes.data() + i, n, codes);
            length = n;
        }
        if (count < 0) {
            out.push_back({kReplacement, 1});
            ++i;
            continue;
        }
        if (count == 0) { // a byte that stands for nothing still takes its place
            codes[0] = kReplacement;
            count = 1;
        }
        for (int k = 0; k < count; ++k)
            out.push_back({codes[std::size_t(k)], std::uint8_t(k == 0 ? length : 0)});
        i += length;
    }
    return out;
}

} // namespace gb::metafile
