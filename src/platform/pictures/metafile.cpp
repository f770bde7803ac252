// Metafile pictures: parsed once, played afresh onto the painter at
// whatever size they are drawn, so a stretched picture stays sharp.
#include "platform/pictures/metafile.h"

#include "platform/pictures/emf_player.h"
#include "platform/pictures/emfplus_player.h"
#include "platform/pictures/wmf_player.h"

#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <variant>

namespace gb {

namespace {

using namespace metafile;

// Largest natural size a metafile is given, per side: 16384 pixels at
// 96 per inch. Larger frames are scaled down, keeping their proportions.
constexpr double kMaxNaturalTwips = 16384.0 * 15;

// Returns 0 when fewer than four bytes remain, so signature checks fail on short data instead of
// reading past it.
quint32 le32(const QByteArray& b, int at) {
    if (b.size() < at + 4)
        return 0;
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}

Bytes bytesOf(const QByteArray& b) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()));
}

// Takes a size in twips and bounds the longer side at 245760, keeping proportions: 300000 × 150000
// becomes 245760 × 122880. Non-finite or non-positive sizes give 1 × 1.
QSize clampedTwips(double w, double h) {
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return QSize(1, 1);
    const double scale = std::min(1.0, kMaxNaturalTwips / std::max(w, h));
    return QSize(std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale))));
}

class MetafilePicture : public Picture {
public:
    MetafilePicture(QByteArray data, WmfFile file, WmfFrame frame)
        : data_(std::move(data)), file_(std::move(file)), reference_(frame.reference), wmfFrame_(frame) {
        // The natural size, else the reference rectangle, in the frame's own units, turned into
        // twips at 1440 per inch; at 1440 units per inch, units equal twips.
        const double w = frame.naturalWidth > 0 ? frame.naturalWidth : frame.reference.width();
        const double h = frame.naturalHeight > 0 ? frame.naturalHeight : frame.reference.height();
        twips_ = clampedTwips(w * 1440 / frame.unitsPerInch, h * 1440 / frame.unitsPerInch);
    }
    MetafilePicture(QByteArray data, EmfFile file, QRectF reference, bool emfPlus)
        : data_(std::move(data)), file_(std::move(file)), reference_(reference), emfPlus_(emfPlus) {
        const EmfFile& emf = std::get<EmfFile>(file_);
        const EmfRect& f = emf.frame;
        // The EMF frame is converted at 2540 units per inch, so 2540 becomes 1440 twips; without a
        // usable frame the reference is taken as pixels at 15 twips each.
        if (f.width() > 0 && f.height() > 0)
            twips_ = clampedTwips(double(f.width()) * 1440 / 2540, double(f.height()) * 1440 / 2540);
        else
            twips_ = clampedTwips(reference.width() * 15, reference.height() * 15);
    }

    QSize naturalSizeTwips(double) const override { return twips_; }

    // Twips back to pixels at 15 per pixel, rounded and at least 1.
    QSize pixelSize() const override {
        return QSize(std::max(1, int(std::lround(twips_.width() / 15.0))),
                     std::max(1, int(std::lround(twips_.height() / 15.0))));
    }

    void draw(QPainter& painter, const QRectF& target, const QRectF& exposed) const override {
        if (target.isEmpty() || reference_.isEmpty())
            return;
        const QRectF visible = target.intersected(exposed);
        if (visible.isEmpty())
            return;
        painter.save();
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Hatches and pattern brushes start at the picture's corner, so a
        // scrolled view or a band shows them where the whole picture has them.
        painter.setBrushOrigin(target.topLeft());
        // Maps reference coordinates onto the target: shift the reference's corner to the origin,
        // scale, then shift to the target's corner. Example: reference (100,100) 200×100 onto
        // (0,0) 400×200 takes (300,200) to (400,200).
        QTransform toTarget = QTransform::fromTranslate(-reference_.left(), -reference_.top());
        toTarget *= QTransform::fromScale(target.width() / reference_.width(), target.height() / reference_.height());
        toTarget *= QTransform::fromTranslate(target.left(), target.top());
        PainterCanvas canvas(painter, visible);
        Budget budget;
        // The variant chooses the player. EMF pictures go to the EMF+ player only when
        // decodeMetafile found no plain drawing records, and that player gets the reference
        // rectangle as its frame.
        if (const auto* wmf = std::get_if<WmfFile>(&file_))
            playWmf(*wmf, bytesOf(data_), wmfFrame_, canvas, toTarget, budget);
        else if (emfPlus_)
            playEmfPlus(std::get<EmfFile>(file_), bytesOf(data_), reference_, canvas, toTarget, budget);
        else
            playEmf(std::get<EmfFile>(file_), bytesOf(data_), canvas, toTarget, budget);
        // Restoring undoes the render hints and brush origin, along with whatever state the
        // players left on the painter.
        painter.restore();
    }

private:
    QByteArray data_;
    std::variant<WmfFile, EmfFile> file_;
    QRectF reference_;
    WmfFrame wmfFrame_;
    bool emfPlus_ = false; // drawn by its EMF+ records, having no plain EMF drawing
    QSize twips_;
};

// True when the picture is drawn only by EMF+ records (inside comments),
// with no GDI drawing records for this player to show.
bool onlyEmfPlusDrawing(const EmfFile& file, Bytes bytes) {
    bool emfPlus = false;
    for (const EmfRecord& rec : file.records) {
        const std::uint32_t t = rec.type;
        // Any record whose type falls in these ranges counts as plain drawing and ends the scan at
        // once with false.
        const bool drawing = (t >= 2 && t <= 8) || (t >= 41 && t <= 47) || (t >= 54 && t <= 56) || (t >= 62 && t <= 64)
                             || (t >= 71 && t <= 81) || (t >= 83 && t <= 92) || t == 108 || t == 114 || t == 116
                             || t == 118;
        if (drawing)
            return false;
        // Only records of type 70 with at least 16 bytes can carry the marker, read as four bytes
        // at offset 12 of the record.
        if (t == 70 && rec.size >= 16) {
            ByteReader r(bytes.subspan(rec.offset, rec.size), 12);
            if (r.u32() == 0x2B464D45u) // "EMF+"
                emfPlus = true;
        }
    }
    // Also false for a file with no records, or one with neither drawing records nor marked
    // comments.
    return emfPlus;
}

bool looksLikeEmf(const QByteArray& bytes) {
    return le32(bytes, 0) == 1 && le32(bytes, 40) == 0x464D4520u; // EMR_HEADER, " EMF"
}

} // namespace

bool looksLikeMetafile(const QByteArray& bytes) {
    if (le32(bytes, 0) == 0x9AC6CDD7u) // placeable WMF
        return true;
    // The unplaceable form is recognised by its first two 16-bit fields and needs at least 18
    // bytes.
    if (bytes.size() >= 18) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const unsigned type = p[0] | (p[1] << 8), header = p[2] | (p[3] << 8);
        if ((type == 1 || type == 2) && header == 9)
            return true;
    }
    return looksLikeEmf(bytes);
}

Expected<PicturePtr> decodeMetafile(const QByteArray& bytes) {
    const Bytes span = bytesOf(bytes);
    // EMF is checked first; anything else goes to the WMF parser, which reports its own failure
    // for data that is neither.
    if (looksLikeEmf(bytes)) {
        Expected<EmfFile> file = parseEmf(span);
        if (!file)
            return Expected<PicturePtr>::failure(file.reason());
        // A picture drawn only with EMF+ is kept only when emfPlusDraws confirms something it can
        // show; otherwise decoding fails rather than producing an empty picture.
        const bool emfPlus = onlyEmfPlusDrawing(*file, span);
        if (emfPlus && !emfPlusDraws(*file, span))
            return Expected<PicturePtr>::failure(
                QStringLiteral("the picture is drawn only with EMF+ records, which cannot be shown"));
        const std::optional<QRectF> frame = emfFrame(*file);
        if (!frame)
            return Expected<PicturePtr>::failure(QStringLiteral("the enhanced metafile gives no picture size"));
        // The picture keeps the bytes as well as the parsed file, since each draw plays the
        // records from them.
        return PicturePtr(std::make_shared<MetafilePicture>(bytes, std::move(file).value(), *frame, emfPlus));
    }
    Expected<WmfFile> file = parseWmf(span);
    if (!file)
        return Expected<PicturePtr>::failure(file.reason());
    const std::optional<WmfFrame> frame = wmfFrame(*file, span);
    if (!frame)
        return Expected<PicturePtr>::failure(QStringLiteral("the metafile draws nothing that has a size"));
    return PicturePtr(std::make_shared<MetafilePicture>(bytes, std::move(file).value(), *frame));
}

} // namespace gb
