// Builds small metafiles record by record for the metafile tests.
#pragma once

#include "platform/pictures/metafile_canvas.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gb::test {

// A WMF: records of 16-bit words, optionally behind a placeable header.
class WmfBuilder {
public:
    WmfBuilder& record(std::uint16_t function, std::initializer_list<int> params) {
        return record(function, std::vector<int>(params));
    }
    WmfBuilder& record(std::uint16_t function, const std::vector<int>& params) {
        // The size field counts 16-bit words: two for itself, one for the function, one per
        // parameter, so two parameters give 5 words (10 bytes).
        const std::uint32_t words = std::uint32_t(3 + params.size());
        put32(words);
        put16(function);
        // Each parameter is cut to 16 bits, so a negative value lands as its two's-complement
        // word.
        for (int p : params)
            put16(std::uint16_t(p));
        return *this;
    }
    // Raw bytes as a record body (padded to whole words).
    WmfBuilder& rawRecord(std::uint16_t function, QByteArray body) {
        // An odd body gets one zero byte so the word count is whole: a 5-byte body becomes 6 bytes
        // and a size of 3 + 3 = 6 words.
        if (body.size() % 2)
            body.append('\0');
        put32(std::uint32_t(3 + body.size() / 2));
        put16(function);
        records_.append(body);
        return *this;
    }
    // Builds the file in order: an optional placeable header, the 9-word standard header, the
    // collected records, then the closing record.
    QByteArray bytes(bool placeable = true, int left = 0, int top = 0, int right = 100, int bottom = 100,
                     int unitsPerInch = 96, int objects = 16) const {
        QByteArray out;
        auto p16 = [&](int v) {
            char b[2];
            qToLittleEndian<std::uint16_t>(std::uint16_t(v), b);
            out.append(b, 2);
        };
        auto p32 = [&](std::uint32_t v) {
            char b[4];
            qToLittleEndian<std::uint32_t>(v, b);
            out.append(b, 4);
        };
        if (placeable) {
            // Fixed key word that opens a placeable header, followed by the bounds and units per
            // inch.
            p32(0x9AC6CDD7u);
            p16(0);
            p16(left);
            p16(top);
            p16(right);
            p16(bottom);
            p16(unitsPerInch);
            p32(0);
            p16(0);
        }
        // Standard header: type 1, header length of 9 words, version 0x300.
        p16(1);
        p16(9);
        p16(0x300);
        // The file size is counted in words, so records_ must be of even length, which put16,
        // put32 and the padding in rawRecord keep. One 5-word record gives 9 + 5 + 3 = 17.
        p32(std::uint32_t(9 + records_.size() / 2 + 3));
        p16(objects);
        p32(0);
        p16(0);
        out.append(records_);
        // Closing record: 3 words with function 0, also counted in the size above.
        p32(3);
        p16(0);
        return out;
    }

private:
    void put16(std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        records_.append(b, 2);
    }
    void put32(std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        records_.append(b, 4);
    }
    // Every record added so far, without the headers or the closing record.
    QByteArray records_;
};

// An EMF: a header record, then records of 32-bit fields.
class EmfBuilder {
public:
    // Frame in 0.01 mm; the reference device is 100 pixels on 25.4 mm
    // (100 pixels per inch) unless told otherwise.
    explicit EmfBuilder(int frameRight = 2540, int frameBottom = 2540, std::uint32_t handles = 8,
                        int devicePixels = 100, int deviceMm = 254)
        : frameRight_(frameRight), frameBottom_(frameBottom), handles_(handles), devicePixels_(devicePixels),
          deviceMm_(deviceMm) {}

    EmfBuilder& record(std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
        QByteArray body;
        for (std::uint32_t f : fields)
            append32(body, f);
        return raw(type, body);
    }
    // Bodies are padded to 4 bytes, and the size counts the 8 bytes of type and size, so a 6-byte
    // body becomes 8 bytes and a size of 16.
    EmfBuilder& raw(std::uint32_t type, QByteArray body) {
        while (body.size() % 4)
            body.append('\0');
        append32(records_, type);
        append32(records_, std::uint32_t(8 + body.size()));
        records_.append(body);
        ++count_;
        return *this;
    }
    // Copies the float's bits unchanged instead of converting its value.
    static std::uint32_t f(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    }
    static std::uint32_t i(int v) { return std::uint32_t(v); }
    static void append32(QByteArray& b, std::uint32_t v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    }
    static void append16(QByteArray& b, std::uint16_t v) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    }

    QByteArray bytes() const {
        QByteArray header;
        // Bounds in device pixels from a frame in 0.01 mm. The default values give 2540 * 100 /
        // (254 * 100) = 10. The 64-bit product keeps large frames from overflowing.
        const int pxR = int(std::int64_t(frameRight_) * devicePixels_ / (deviceMm_ * 100));
        const int pxB = int(std::int64_t(frameBottom_) * devicePixels_ / (deviceMm_ * 100));
        for (std::uint32_t v : {0u, 0u, std::uint32_t(pxR), std::uint32_t(pxB)}) // bounds
            append32(header, v);
        for (std::uint32_t v : {0u, 0u, std::uint32_t(frameRight_), std::uint32_t(frameBottom_)}) // frame
            append32(header, v);
        append32(header, 0x464D4520u);
        append32(header, 0x10000);
        // Sits at byte 48 of the output: 8 for type and size, 16 for bounds, 16 for frame, then 4
        // each for the two words above.
        append32(header, 0); // bytes, patched below
        // Counts the header and end records as well as the added ones.
        append32(header, std::uint32_t(count_ + 2));
        append16(header, std::uint16_t(handles_));
        append16(header, 0);
        append32(header, 0);
        append32(header, 0);
        append32(header, 0);
        append32(header, std::uint32_t(devicePixels_));
        append32(header, std::uint32_t(devicePixels_));
        append32(header, std::uint32_t(deviceMm_));
        append32(header, std::uint32_t(deviceMm_));
        QByteArray out;
        // The header body adds up to 80 bytes, so the header record's size is 88.
        append32(out, 1);
        append32(out, std::uint32_t(8 + header.size()));
        out.append(header);
        out.append(records_);
        // End record: type 14, 20 bytes long, with the last field repeating that size.
        append32(out, 14);
        append32(out, 20);
        append32(out, 0);
        append32(out, 0);
        append32(out, 20);
        // Patched only once the end record is appended, so the byte total includes it.
        qToLittleEndian<std::uint32_t>(std::uint32_t(out.size()), out.data() + 48);
        return out;
    }

private:
    int frameRight_, frameBottom_;
    std::uint32_t handles_;
    int devicePixels_, deviceMm_;
    QByteArray records_;
    int count_ = 0;
};

// A canvas that keeps what it was asked to draw.
class RecordingCanvas : public metafile::Canvas {
public:
    struct Shape {
        QPainterPath path;
        QPen pen;
        QBrush brush;
    };
    // The clip is only stored here. drawPath pairs it with each shape, so clips[i] is the clip in
    // force for shapes[i].
    void setClip(const std::optional<QPainterPath>& clip) override { clip_ = clip; }
    void setCompositionMode(QPainter::CompositionMode) override {}
    void drawPath(const QPainterPath& path, const QPen& pen, const QBrush& brush) override {
        shapes.push_back({path, pen, brush});
        clips.push_back(clip_);
    }
    void drawText(const metafile::TextItem& item) override { texts.push_back(item); }
    // Keeps the destination rectangle mapped through the transform, and drops the source
    // rectangle.
    void drawImage(const QImage& image, const QRectF&, const QRectF& dest, const QTransform& t) override {
        images.push_back({image, t.mapRect(dest)});
    }
    std::vector<Shape> shapes;
    std::vector<std::optional<QPainterPath>> clips;
    std::vector<metafile::TextItem> texts;
    std::vector<std::pair<QImage, QRectF>> images;

private:
    // std::nullopt means no clip is set.
    std::optional<QPainterPath> clip_;
};

} // namespace gb::test
