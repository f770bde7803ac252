// The device-context state machine shared by WMF and EMF playback: the
// object table, the selected pen, brush and font, the mapping from logical
// to device units (mapping mode, window, viewport, world transform),
// clipping and the SaveDC/RestoreDC stack. It draws nothing itself.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace gb::metafile {

enum MapMode {
    MmText = 1,
    MmLoMetric = 2,
    MmHiMetric = 3,
    MmLoEnglish = 4,
    MmHiEnglish = 5,
    MmTwips = 6,
    MmIsotropic = 7,
    MmAnisotropic = 8,
};

enum PenStyle { PsSolid = 0, PsDash = 1, PsDot = 2, PsDashDot = 3, PsDashDotDot = 4, PsNull = 5, PsInsideFrame = 6 };

struct PenSpec {
    std::uint32_t style = PsSolid; // style in the low bits, end cap and join flags above
    double width = 0;              // logical units; 0 is one device pixel
    QColor color = Qt::black;
    bool isNull() const { return (style & 0xF) == PsNull; }
};

struct BrushSpec {
    enum Kind { Solid, Null, Hatched, Pattern };
    Kind kind = Solid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
    // A monochrome pattern holds bits (colour indices 0 and 1) that paint in
    // the text and background colours current when the brush is used.
    bool monochrome = false;
};

struct FontSpec {
    int height = 0; // < 0: character height, > 0: cell height, 0: default
    int width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    QString face;
};

struct PaletteSpec {
    std::vector<QRgb> colors;
};

// A region object in logical units: whole-unit rectangles, as WMF regions
// list them.
struct RegionSpec {
    QRegion area;
};

using GdiObject = std::variant<std::monostate, PenSpec, BrushSpec, FontSpec, PaletteSpec, RegionSpec>;

// Objects by index. Indices are checked; a lookup outside the table or of
// an empty slot gives nothing.
class ObjectTable {
public:
    explicit ObjectTable(std::size_t capacity);

    // Puts the object in the lowest free slot (WMF); -1 when the table is full.
    int addToFreeSlot(GdiObject object);
    // Puts the object at the index the record names (EMF); false when the
    // index lies outside the table.
    bool put(std::uint32_t index, GdiObject object);
    const GdiObject* get(std::uint32_t index) const;
    void remove(std::uint32_t index);
    std::size_t capacity() const { return capacity_; }

private:
    std::vector<GdiObject> slots_;
    std::size_t capacity_;
};

struct DcState {
    int mapMode = MmText;
    QPointF windowOrg{0, 0}, windowExt{1, 1};
    QPointF viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;

    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    std::vector<QRgb> palette;

    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    bool opaqueBackground = true;
    bool windingFill = false; // poly fill mode WINDING rather than ALTERNATE
    int rop2 = 13;            // R2_COPYPEN
    std::uint32_t textAlign = 0;
    bool clockwiseArcs = false;
    double miterLimit = 10;
    int textCharExtra = 0;
    QPointF currentPosition{0, 0};

    // Clip region in device units; none means everything is visible.
    std::optional<QPainterPath> clip;
    std::optional<QPainterPath> metaClip;
};

class DeviceContext {
public:
    // Device units per millimetre, for the fixed mapping modes.
    DeviceContext(double unitsPerMmX, double unitsPerMmY, DcState initial = {});

    DcState& state() { return state_; }
    const DcState& state() const { return state_; }

    // SaveDC / RestoreDC: `which` below 0 counts back from the latest save,
    // above 0 names a save by its number. False when no such save exists.
    void save();
    bool restore(int which);
    std::size_t saveDepth() const { return stack_.size(); }

    // Mapping.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p) { state_.windowOrg = p; }
    void setViewportOrg(QPointF p) { state_.viewportOrg = p; }
    void setWindowExt(QPointF e);   // ignored outside the isotropic and anisotropic modes
    void setViewportExt(QPointF e); // likewise
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void setWorldTransform(const QTransform& t) { state_.world = t; }
    // Page transform: logical (after the world transform) to device units.
    QTransform pageTransform() const;
    // Whole transform: logical to device units.
    QTransform logicalToDevice() const { return state_.world * pageTransform(); }

    // Clipping, in device units. Each change bumps the clip generation so
    // painting can tell when to set a new clip.
    void intersectClip(const QPainterPath& device);
    void excludeClip(const QPainterPath& device);
    // RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5; an empty
    // optional with RGN_COPY resets the clip.
    void combineClip(const std::optional<QPainterPath>& device, int mode);
    void offsetClip(QPointF delta);
    void setMetaRegion();
    std::optional<QPainterPath> effectiveClip() const;
    std::uint64_t clipGeneration() const { return clipGeneration_; }

private:
    QPointF fixedScale() const;

    double unitsPerMmX_, unitsPerMmY_;
    DcState state_;
    std::vector<DcState> stack_;
    std::uint64_t clipGeneration_ = 0;
};

} // namespace gb::metafile
