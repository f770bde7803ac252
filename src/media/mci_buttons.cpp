// The button row of the multimedia control: pictures drawn here, so they
// stay sharp at any size, and enabled states that follow the device.
#include "media/mci_buttons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace gb {
namespace {

// Both tables are indexed by the position of a button in MciControl::Button (Prev 0 … Eject 8),
// since the constructor turns each index i into Button(i); an entry out of that order gives a
// button the wrong name and tooltip.
constexpr const char* kNames[MciButtons::kCount] = {"Previous", "Next", "Play",   "Pause", "Back",
                                                    "Step",     "Stop", "Record", "Eject"};
// Object names give each button a fixed handle to look it up by, apart from its shown name.
constexpr const char* kObjectNames[MciButtons::kCount] = {
    "PrevButton", "NextButton", "PlayButton",   "PauseButton", "BackButton",
    "StepButton", "StopButton", "RecordButton", "EjectButton"};

// A triangle pointing right (dir 1) or left (dir -1) in the box x..x+w.
void triangle(QPainter& p, qreal x, qreal y, qreal w, qreal h, int dir) {
    // Worked example: Play's triangle(p, 5, 1.5, 7, 9, 1) traces (5, 1.5), (12, 6) and (5, 10.5);
    // with dir -1 the flat side moves to x + w and the point to x.
    QPainterPath path;
    if (dir > 0) {
        path.moveTo(x, y);
        path.lineTo(x + w, y + h / 2);
        path.lineTo(x, y + h);
    } else {
        path.moveTo(x + w, y);
        path.lineTo(x, y + h / 2);
        path.lineTo(x + w, y + h);
    }
    path.closeSubpath();
    p.drawPath(path);
}

// The glyph of a button on a 16 x 12 grid, as on a tape deck.
QIcon glyph(MciControl::Button which, const QColor& colour) {
    // The pixmap is twice the 16 x 12 grid and the painter is scaled by 2, so every coordinate
    // below is in grid units of two pixels each.
    QPixmap pixmap(32, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    using B = MciControl::Button;
    // Colour applies to every glyph except Record, which always sets its own red brush.
    switch (which) {
    case B::Prev:
        p.drawRect(QRectF(2, 2, 1.5, 8));
        triangle(p, 3.5, 2, 5, 8, -1);
        triangle(p, 8.5, 2, 5, 8, -1);
        break;
    case B::Next:
        triangle(p, 2.5, 2, 5, 8, 1);
        triangle(p, 7.5, 2, 5, 8, 1);
        p.drawRect(QRectF(12.5, 2, 1.5, 8));
        break;
    case B::Play:
        triangle(p, 5, 1.5, 7, 9, 1);
        break;
    case B::Pause:
        p.drawRect(QRectF(4.5, 2, 2.5, 8));
        p.drawRect(QRectF(9, 2, 2.5, 8));
        break;
    case B::Back:
        triangle(p, 4, 2, 6, 8, -1);
        p.drawRect(QRectF(10.5, 2, 1.5, 8));
        break;
    case B::Step:
        p.drawRect(QRectF(4, 2, 1.5, 8));
        triangle(p, 6, 2, 6, 8, 1);
        break;
    case B::Stop:
        p.drawRect(QRectF(4.5, 2, 7, 7.5));
        break;
    case B::Record:
        p.setBrush(QColor(192, 0, 0));
        p.drawEllipse(QRectF(4.5, 2, 7, 7));
        break;
    case B::Eject:
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(13, 6.5), QPointF(3, 6.5)}));
        p.drawRect(QRectF(3, 8, 10, 2));
        break;
    }
    p.end();
    return QIcon(pixmap);
}

// The black glyphs, drawn once and shared by every control's buttons. Kept
// for the life of the process: pixmaps must not outlive the application
// object, and static ones would at exit.
const QIcon& blackGlyph(MciControl::Button which) {
    // The lambda runs once, on the first call, so the icons are drawn only after a control exists;
    // the array is never freed.
    static const std::array<QIcon, MciButtons::kCount>* const glyphs = [] {
        auto* made = new std::array<QIcon, MciButtons::kCount>;
        for (int i = 0; i < MciButtons::kCount; ++i)
            (*made)[size_t(i)] = glyph(MciControl::Button(i), Qt::black);
        return made;
    }();
    return (*glyphs)[size_t(which)];
}

} // namespace

// The row is a child of the control, so Qt deletes it with the control.
MciButtons::MciButtons(MciControl& control) : QWidget(&control), control_(control) {
    setObjectName(QStringLiteral("MciButtons"));
    for (int i = 0; i < kCount; ++i) {
        const auto which = Button(i);
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(kObjectNames[i]));
        b->setAccessibleName(QLatin1String(kNames[i]));
        b->setToolTip(QLatin1String(kNames[i]));
        b->setIcon(blackGlyph(which));
        b->setIconSize(QSize(16, 12));
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::TabFocus);
        // which is captured by value, so each button sends its own command through clickButton,
        // which raises the Click and Completed events around it.
        connect(b, &QToolButton::clicked, this, [this, which] { control_.clickButton(which); });
        buttons_[size_t(i)] = b;
        // visible_ keeps the wanted visibility apart from isVisible(), which also reads false
        // while the control itself is hidden; layoutButtons counts on visible_.
        visible_[size_t(i)] = which != Button::Record;
        b->setVisible(visible_[size_t(i)]);
    }
    // The row covers the whole control; the event filter keeps it in step when the control is
    // resized.
    setGeometry(control.rect());
    control.installEventFilter(this);
    // stateChanged fires after every command and whenever the device's mode changes, so enabled
    // states follow both.
    connect(&control, &MciControl::stateChanged, this, &MciButtons::refresh);
    refresh();
}

bool MciButtons::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &control_ && event->type() == QEvent::Resize)
        setGeometry(control_.rect());
    // The resize is only watched, never consumed, so the control still gets it.
    return QWidget::eventFilter(watched, event);
}

// Laying out again lets the buttons still shown share the freed width, or make room for the one
// shown again.
void MciButtons::setButtonVisible(Button which, bool visible) {
    visible_[size_t(which)] = visible;
    button(which)->setVisible(visible);
    layoutButtons();
}

// Example: Paused with Play gives true, Paused with Stop gives false, Playing with Pause gives
// true.
bool MciButtons::enabledFor(Button which, MediaDevice::Mode mode) {
    using B = Button;
    if (which == B::Record)
        return false; // no device here records
    switch (mode) {
    case MediaDevice::Mode::Playing:
        return which != B::Play;
    case MediaDevice::Mode::Stopped:
    case MediaDevice::Mode::Paused:
        return which != B::Stop && which != B::Pause;
    case MediaDevice::Mode::NotOpen:
    case MediaDevice::Mode::NotReady: // no disc in the drive
    case MediaDevice::Mode::Open:
        return false;
    }
    return false;
}

void MciButtons::refresh() {
    const MediaDevice* device = control_.device();
    // No device counts as NotOpen, which disables every button.
    const MediaDevice::Mode mode = device ? device->mode() : MediaDevice::Mode::NotOpen;
    for (int i = 0; i < kCount; ++i)
        buttons_[size_t(i)]->setEnabled(enabledFor(Button(i), mode));
}

void MciButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

// Example: width 100 with 8 buttons shown gives w = 12; the first seven take 12 each (84) and the
// last takes 100 - 84 = 16.
void MciButtons::layoutButtons() {
    int shown = 0;
    for (bool v : visible_)
        shown += v ? 1 : 0;
    // With every button hidden there is nothing to place and no division by zero.
    if (shown == 0)
        return;
    // Equal widths across the control; the last button takes the rest.
    const int w = width() / shown;
    int x = 0, n = 0;
    for (int i = 0; i < kCount; ++i) {
        if (!visible_[size_t(i)])
            continue;
        ++n;
        const int bw = n == shown ? width() - x : w;
        buttons_[size_t(i)]->setGeometry(x, 0, bw, height());
        x += bw;
    }
}

} // namespace gb
