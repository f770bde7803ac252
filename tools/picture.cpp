// glimmerbox-picture: loads any picture file with the program's own loader and
// writes it as PNG, so files can be checked by hand or by a script. The
// picture is drawn a band of rows at a time and each band goes straight into
// the PNG, so a metafile that is metres wide never lies whole in memory.
#include "platform/files.h"
#include "platform/pictures/picture_loader.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <png.h>
#include <vector>

namespace {

// Pixels drawn at once: a band of about 16 MB, however wide the picture.
constexpr qint64 kBandPixels = 4 * 1024 * 1024;

int refuse(const QString& reason) {
    std::fprintf(stderr, "glimmerbox-picture: %s\n", qPrintable(reason));
    return 1;
}

bool parseSize(const char* text, int& out) {
    bool ok = false;
    const int v = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || v <= 0 || v > 65535)
        return false;
    out = v;
    return true;
}

// libpng reports a failure by jumping back to the latest setjmp. Each call
// into it goes through one of the three functions below, which hold nothing
// that the jump would skip destroying.
struct PngFailure {
    char message[256] = "";
};

void pngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (file->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file could not be written");
}

void pngFlush(png_structp png) {
    static_cast<QFile*>(png_get_io_ptr(png))->flush();
}

// What the PNG says besides its pixels: the resolution and the colour
// profile of the pixels it was made from, as QImage keeps them.
// From this many pixels on, the PNG is compressed at the fastest level.
constexpr std::int64_t kFastCompressionPixels = 16LL * 1024 * 1024;

struct PngHeader {
    QSize size;
    QSize dotsPerMeter;
    QByteArray profileName;
    QByteArray profile;
};

bool pngStart(png_structp png, png_infop info, QFile* file, const PngHeader& header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, pngWrite, pngFlush);
    // A colour profile libpng finds fault with is still written, as the
    // picture carried it.
    png_set_benign_errors(png, 1);
    // Pictures of tens of millions of pixels are compressed at zlib's
    // fastest level: the default level spends seconds per hundred million
    // pixels for a file a little smaller.
    if (std::int64_t(header.size.width()) * header.size.height() > kFastCompressionPixels)
        png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(header.size.width()), png_uint_32(header.size.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!header.profile.isEmpty())
        png_set_iCCP(png, info, header.profileName.constData(), PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(header.profile.constData()),
                     png_uint_32(header.profile.size()));
    const QSize dpm = header.dotsPerMeter;
    if (dpm.width() > 0 || dpm.height() > 0)
        png_set_pHYs(png, info, png_uint_32(dpm.width()), png_uint_32(dpm.height()), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Rows arrive as QImage's 32-bit ARGB words.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    return true;
}

bool pngRows(png_structp png, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_rows(png, rows, count);
    return true;
}

bool pngEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, info);
    return true;
}

// An 8-bit RGBA PNG written row by row. A plain file left unfinished is
// removed; a device or a link named as the output is left alone.
class PngRowWriter {
public:
    explicit PngRowWriter(const QString& path) : file_(path) {
        const QFileInfo info(path);
        removable_ = !info.isSymLink() && (!info.exists() || info.isFile());
    }
    ~PngRowWriter() {
        if (png_)
            png_destroy_write_struct(&png_, &info_);
        if (!finished_ && file_.isOpen()) {
            file_.close();
            if (removable_)
                file_.remove();
        }
    }
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    bool start(const PngHeader& header) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure_, pngError, pngWarning);
        if (png_)
            info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            std::snprintf(failure_.message, sizeof failure_.message, "out of memory");
            return false;
        }
        return pngStart(png_, info_, &file_, header);
    }

    // The first `count` rows of `band` (Format_ARGB32, the picture's width).
    bool write(const QImage& band, int count) {
        rows_.resize(std::size_t(count));
        for (int y = 0; y < count; ++y)
            rows_[std::size_t(y)] = const_cast<png_bytep>(band.constScanLine(y));
        return pngRows(png_, rows_.data(), png_uint_32(count));
    }

    bool finish() {
        if (!pngEnd(png_, info_))
            return false;
        file_.close();
        if (file_.error() != QFileDevice::NoError)
            return false;
        finished_ = true;
        return true;
    }

    QString failure() const {
        if (file_.error() != QFileDevice::NoError)
            return file_.errorString();
        return QString::fromLocal8Bit(failure_.message);
    }

private:
    QFile file_;
    PngFailure failure_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::vector<png_bytep> rows_;
    bool removable_ = false;
    bool finished_ = false;
};

// Rows [top, top + count) of the picture at `size`, as unpremultiplied ARGB.
// A raster picture at its own size gives its pixels as they are; anything
// else is drawn with the whole picture as target and only the band exposed,
// into one buffer that every band reuses.
class BandPainter {
public:
    BandPainter(const gb::Picture& picture, QSize size, int rowsPerBand) : picture_(picture), size_(size) {
        const auto* raster = dynamic_cast<const gb::RasterPicture*>(&picture);
        if (raster && raster->image().size() == size)
            pixels_ = &raster->image();
        else
            buffer_ = QImage(size.width(), rowsPerBand, QImage::Format_ARGB32_Premultiplied);
    }

    bool ready() const { return pixels_ || !buffer_.isNull(); }

    PngHeader header() const {
        const QImage& like = pixels_ ? *pixels_ : buffer_;
        PngHeader header{size_, QSize(like.dotsPerMeterX(), like.dotsPerMeterY()), {}, {}};
        if (like.colorSpace().isValid()) {
            header.profile = like.colorSpace().iccProfile();
            header.profileName = like.colorSpace().description().toLatin1();
            if (header.profileName.isEmpty())
                header.profileName = "Custom";
        }
        return header;
    }

    // Null when there is no memory for the band.
    const QImage& band(int top, int count) {
        if (pixels_) {
            buffer_ = pixels_->copy(0, top, size_.width(), count).convertToFormat(QImage::Format_ARGB32);
            return buffer_;
        }
        buffer_.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        buffer_.fill(Qt::transparent);
        QPainter painter(&buffer_);
        painter.translate(0, -top);
        picture_.draw(painter, QRectF(QPointF(0, 0), QSizeF(size_)), QRectF(0, top, size_.width(), count));
        painter.end();
        buffer_.convertTo(QImage::Format_ARGB32);
        return buffer_;
    }

private:
    const gb::Picture& picture_;
    QSize size_;
    const QImage* pixels_ = nullptr;
    QImage buffer_;
};

// Draws the picture at `size` into a PNG at `out`, band by band; the reason
// when it cannot.
std::optional<QString> writePicture(const gb::Picture& picture, QSize size, const QString& out) {
    const int rowsPerBand = int(std::clamp<qint64>(kBandPixels / size.width(), 1, size.height()));
    BandPainter painter(picture, size, rowsPerBand);
    const QString noMemory = QStringLiteral("there is not enough memory to draw the picture");
    if (!painter.ready())
        return noMemory;
    PngRowWriter png(out);
    if (!png.start(painter.header()))
        return QStringLiteral("cannot write %1: %2").arg(out, png.failure());
    for (int top = 0; top < size.height(); top += rowsPerBand) {
        const int count = std::min(rowsPerBand, size.height() - top);
        const QImage& band = painter.band(top, count);
        if (band.isNull())
            return noMemory;
        if (!png.write(band, count))
            return QStringLiteral("cannot write %1: %2").arg(out, png.failure());
    }
    if (!png.finish())
        return QStringLiteral("cannot write %1: %2").arg(out, png.failure());
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: glimmerbox-picture <file> <out.png> [<width> <height>]\n");
        return 1;
    }
    int width = 0;
    int height = 0;
    if (argc == 5 && (!parseSize(argv[3], width) || !parseSize(argv[4], height)))
        return refuse(QStringLiteral("the size must be two whole numbers from 1 to 65535"));

    const QString path = QString::fromLocal8Bit(argv[1]);
    // A pipe would keep the open waiting for a writer; a device never ends.
    if (const std::optional<QString> kind = gb::specialFileKind(std::filesystem::path(argv[1])))
        return refuse(QStringLiteral("cannot open %1: %2").arg(path, gb::notAFileReason(*kind)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    if (file.size() > gb::kMaxPictureFileBytes)
        return refuse(QStringLiteral("%1 is larger than the %2 MB a picture may have")
                          .arg(path)
                          .arg(gb::kMaxPictureFileBytes / (1024 * 1024)));
    const gb::Expected<gb::PicturePtr> picture = gb::readPicture(file);
    if (!picture)
        return refuse(picture.reason());
    const QSize size = argc == 5 ? QSize(width, height) : (*picture)->pixelSize();
    if (size.isEmpty())
        return refuse(QStringLiteral("the picture has no size"));
    if (const std::optional<QString> failed = writePicture(**picture, size, QString::fromLocal8Bit(argv[2])))
        return refuse(*failed);
    return 0;
}
