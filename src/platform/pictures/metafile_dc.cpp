// Device-context state: mapping, clipping, save/restore, object table.
#include "platform/pictures/metafile_dc.h"

#include <cmath>

namespace gb::metafile {

namespace {
// Deepest SaveDC nesting kept; further saves are ignored.
constexpr std::size_t kMaxSaveDepth = 4096;
// The area that stands for "no clip" when something is cut out of it.
const QRectF kEverything(-1e9, -1e9, 2e9, 2e9);

// Gives 1 when either side or the quotient is zero-divided or not finite, so a degenerate extent
// leaves that axis unscaled instead of putting infinities or NaN into the page transform; viewport
// 100 over window 0 yields 1.
double safeRatio(double num, double den) {
    if (den == 0 || !std::isfinite(num) || !std::isfinite(den))
        return 1;
    const double r = num / den;
    return std::isfinite(r) ? r : 1;
}
} // namespace

ObjectTable::ObjectTable(std::size_t capacity) : capacity_(capacity) {}

// Reuses the lowest emptied slot before growing the table, so with slots {pen, empty, brush} a new
// object lands at index 1; -1 means every slot is taken and the table already holds `capacity_`
// slots.
int ObjectTable::addToFreeSlot(GdiObject object) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (std::holds_alternative<std::monostate>(slots_[i])) {
            slots_[i] = std::move(object);
            return int(i);
        }
    }
    if (slots_.size() >= capacity_)
        return -1;
    slots_.push_back(std::move(object));
    return int(slots_.size() - 1);
}

// Pads with empty slots up to `index`, so put(5) on a two-slot table leaves slots 2 to 4 empty; an
// object already at `index` is replaced, and indices at or past the capacity are refused.
bool ObjectTable::put(std::uint32_t index, GdiObject object) {
    if (index >= capacity_)
        return false;
    if (index >= slots_.size())
        slots_.resize(std::size_t(index) + 1);
    slots_[index] = std::move(object);
    return true;
}

// The pointer points into `slots_`, so a later put or addToFreeSlot that grows the vector can
// leave it dangling.
const GdiObject* ObjectTable::get(std::uint32_t index) const {
    if (index >= slots_.size() || std::holds_alternative<std::monostate>(slots_[index]))
        return nullptr;
    return &slots_[index];
}

// The slot is emptied, not erased, so indices of other objects stay put and addToFreeSlot can
// reuse it.
void ObjectTable::remove(std::uint32_t index) {
    if (index < slots_.size())
        slots_[index] = std::monostate{};
}

// A resolution that is not positive and finite falls back to 96 units an inch, about 3.78 a
// millimetre.
DeviceContext::DeviceContext(double unitsPerMmX, double unitsPerMmY, DcState initial)
    : unitsPerMmX_(unitsPerMmX > 0 && std::isfinite(unitsPerMmX) ? unitsPerMmX : 96 / 25.4),
      unitsPerMmY_(unitsPerMmY > 0 && std::isfinite(unitsPerMmY) ? unitsPerMmY : 96 / 25.4),
      state_(std::move(initial)) {}

// Saves past the cap push nothing, so later relative restores count only the states that were
// kept.
void DeviceContext::save() {
    if (stack_.size() < kMaxSaveDepth)
        stack_.push_back(state_);
}

// Negative `which` counts back from the newest save, positive is a 1-based stack position; with
// three saved states, restore(-1) takes stack_[2] and keeps two, restore(1) takes stack_[0] and
// empties the stack. Zero or too deep changes nothing.
bool DeviceContext::restore(int which) {
    std::size_t keep;
    if (which < 0) {
        const std::size_t back = std::size_t(-std::int64_t(which));
        if (back > stack_.size())
            return false;
        keep = stack_.size() - back;
    } else if (which > 0) {
        if (std::size_t(which) > stack_.size())
            return false;
        keep = std::size_t(which) - 1;
    } else {
        return false;
    }
    state_ = std::move(stack_[keep]);
    stack_.resize(keep);
    // The restored state may carry another clip.
    ++clipGeneration_;
    return true;
}

// Device units per logical unit: at 96 dpi a low-metric unit gives 3.78 × 0.1 = 0.378 in x and
// -0.378 in y.
QPointF DeviceContext::fixedScale() const {
    double mmPerUnit = 0;
    switch (state_.mapMode) {
    case MmLoMetric: mmPerUnit = 0.1; break;
    case MmHiMetric: mmPerUnit = 0.01; break;
    case MmLoEnglish: mmPerUnit = 0.254; break;
    case MmHiEnglish: mmPerUnit = 0.0254; break;
    case MmTwips: mmPerUnit = 25.4 / 1440; break;
    default: return QPointF(1, 1);
    }
    // The fixed metric and English modes count y upwards.
    return QPointF(unitsPerMmX_ * mmPerUnit, -unitsPerMmY_ * mmPerUnit);
}

void DeviceContext::setMapMode(int mode) {
    // Setting the mode already in force returns early, so free-mode extents are not reset.
    if (mode < MmText || mode > MmAnisotropic || mode == state_.mapMode)
        return;
    if ((mode == MmIsotropic || mode == MmAnisotropic)
        && state_.mapMode != MmIsotropic && state_.mapMode != MmAnisotropic) {
        // Entering a free mode keeps the scale of the fixed one left behind.
        const QPointF s = fixedScale();
        // With a 1 by 1 window and the fixed scale as viewport, pageTransform scales as before the
        // switch.
        state_.windowExt = QPointF(1, 1);
        state_.viewportExt = s;
    }
    state_.mapMode = mode;
}

void DeviceContext::setWindowExt(QPointF e) {
    if (state_.mapMode != MmIsotropic && state_.mapMode != MmAnisotropic)
        return;
    // A zero extent would make an axis scale zero or fall back to 1 in safeRatio.
    if (e.x() == 0 || e.y() == 0)
        return;
    state_.windowExt = e;
}

void DeviceContext::setViewportExt(QPointF e) {
    if (state_.mapMode != MmIsotropic && state_.mapMode != MmAnisotropic)
        return;
    if (e.x() == 0 || e.y() == 0)
        return;
    state_.viewportExt = e;
}

void DeviceContext::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0)
        return;
    // A zero numerator yields a zero extent, which setWindowExt then refuses.
    setWindowExt(QPointF(state_.windowExt.x() * xNum / xDenom, state_.windowExt.y() * yNum / yDenom));
}

void DeviceContext::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0)
        return;
    setViewportExt(QPointF(state_.viewportExt.x() * xNum / xDenom, state_.viewportExt.y() * yNum / yDenom));
}

// Maps logical to device points as viewportOrg + (p - windowOrg) × scale.
QTransform DeviceContext::pageTransform() const {
    double sx = 1, sy = 1;
    switch (state_.mapMode) {
    case MmIsotropic:
    case MmAnisotropic:
        sx = safeRatio(state_.viewportExt.x(), state_.windowExt.x());
        sy = safeRatio(state_.viewportExt.y(), state_.windowExt.y());
        if (state_.mapMode == MmIsotropic) {
            // Both axes take the smaller magnitude and keep their own signs: 2 and -0.5 become 0.5
            // and -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    case MmText:
        break;
    default: {
        const QPointF s = fixedScale();
        sx = s.x();
        sy = s.y();
        break;
    }
    }
    return QTransform(sx, 0, 0, sy, state_.viewportOrg.x() - state_.windowOrg.x() * sx,
                      state_.viewportOrg.y() - state_.windowOrg.y() * sy);
}

void DeviceContext::intersectClip(const QPainterPath& device) {
    combineClip(device, 1);
}

void DeviceContext::excludeClip(const QPainterPath& device) {
    combineClip(device, 4);
}

// Mode 5 replaces the clip (nothing clears it); 1 intersects, 2 unites, 3 keeps the parts in only
// one, 4 subtracts. Without a clip, `kEverything` stands for the whole area.
void DeviceContext::combineClip(const std::optional<QPainterPath>& device, int mode) {
    ++clipGeneration_;
    if (mode == 5) {
        state_.clip = device;
        return;
    }
    if (!device)
        return;
    QPainterPath current;
    if (state_.clip) {
        current = *state_.clip;
    } else {
        current.addRect(kEverything);
    }
    switch (mode) {
    case 1: state_.clip = current.intersected(*device); break;
    case 2: state_.clip = state_.clip ? current.united(*device) : current; break;
    case 3: state_.clip = current.united(*device).subtracted(current.intersected(*device)); break;
    case 4: state_.clip = current.subtracted(*device); break;
    default: break;
    }
}

// No clip means everything, which a shift leaves unchanged.
void DeviceContext::offsetClip(QPointF delta) {
    if (state_.clip) {
        state_.clip->translate(delta);
        ++clipGeneration_;
    }
}

// The meta clip narrows by the current clip, which then resets to none; later clips combine afresh
// inside it.
void DeviceContext::setMetaRegion() {
    if (state_.clip) {
        state_.metaClip = state_.metaClip ? state_.metaClip->intersected(*state_.clip) : *state_.clip;
    }
    state_.clip.reset();
    ++clipGeneration_;
}

// Both clips intersect when present; none means nothing is clipped.
std::optional<QPainterPath> DeviceContext::effectiveClip() const {
    if (state_.metaClip && state_.clip)
        return state_.metaClip->intersected(*state_.clip);
    if (state_.metaClip)
        return state_.metaClip;
    return state_.clip;
}

} // namespace gb::metafile
