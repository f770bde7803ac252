// Simple controls with classic properties and events.
#include "platform/controls/basic.h"

#include <QIcon>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace gb {

// ---- Label

Label::Label(QWidget* parent) : QLabel(parent), Control(this) {
    // Mouse tracking raises mouseMoveEvent on plain hovering as well, with no button held, so
    // MouseMove fires on every movement over the label.
    setMouseTracking(true);
    // Plain text, so a caption that contains '<' is never read as rich text.
    setTextFormat(Qt::PlainText);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    setAccessibleName(caption);
}

void Label::setBorderStyle(int style) {
    // Any style other than 1 removes the frame.
    if (style == 1) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
        QPalette pal = palette();
        // A plain box line is drawn in the WindowText colour, which also colours the caption, so
        // this makes the caption black too, and a later setForeColor recolours both.
        pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(pal);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
}

void Label::setBackColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    // Without auto-fill the label paints no background, so the Window colour set above would not
    // show.
    setAutoFillBackground(true);
}

void Label::setForeColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QLabel::mouseMoveEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    // Click needs a left-button release inside the label, so pressing and then dragging off the
    // label raises nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QLabel::mouseReleaseEvent(event);
}

// ---- TextBox

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), Control(this) {}

// ---- CheckBox

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent), Control(this) {
    setMouseTracking(true);
    // toggled fires only on a real change, whether by the user or by setValue, so setting the
    // value it already has raises no Click.
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

void CheckBox::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QCheckBox::mouseMoveEvent(event);
}

void CheckBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    QCheckBox::mousePressEvent(event);
}

// ---- OptionButton

OptionButton::OptionButton(QWidget* parent) : QRadioButton(parent), Control(this) {
    setMouseTracking(true);
    // toggled fires for the button leaving the selection as well as for the one entering it; only
    // the one entering raises Click.
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            emit Click();
    });
}

void OptionButton::setValue(bool value) {
    if (value) {
        setChecked(true);
        return;
    }
    // Clearing the selected button of an exclusive group needs the group's
    // exclusiveness lifted for a moment.
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(false);
    // The old setting is restored, so later clicks in the group stay exclusive.
    setAutoExclusive(exclusive);
}

void OptionButton::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QRadioButton::mouseMoveEvent(event);
}

// ---- CommandButton

CommandButton::CommandButton(QWidget* parent) : QPushButton(parent), Control(this) {
    setMouseTracking(true);
    // Not auto-default, so Enter pressed elsewhere in a dialog does not click this button.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { emit Click(); });
}

void CommandButton::setPicture(const QString& resource, const QString& accessibleName) {
    setIcon(QIcon(resource));
    setAccessibleName(accessibleName);
    setToolTip(QString());
    // The icon size follows the button's current size, so it is worked out again for the new
    // picture.
    applyGeometry();
}

void CommandButton::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QPushButton::mouseMoveEvent(event);
}

// A button with both a picture and a caption shows the picture above the
// caption; the caption's leading spaces only push it onto the line below.
void CommandButton::paintEvent(QPaintEvent* event) {
    const QString caption = text().trimmed();
    // With only a picture or only a caption, the normal push-button painting already places it.
    if (icon().isNull() || caption.isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton bevel;
    initStyleOption(&bevel);
    bevel.text.clear();
    bevel.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, bevel);
    // A 3-pixel margin inside the bevel; a pressed button moves its contents one pixel down and
    // right.
    QRect r = rect().adjusted(3, 3, -3, -3);
    if (isDown())
        r.translate(1, 1);
    const int textHeight = fontMetrics().height();
    // The picture fits in what is left above one line of text: in a 75x50 button r is 69x44, so
    // with 14-pixel text a 32x32 icon is bounded to 32x30.
    const QSize picture = iconSize().boundedTo(QSize(r.width(), r.height() - textHeight));
    const QRect pictureRect(r.center().x() - picture.width() / 2 + 1,
                            r.top() + (r.height() - textHeight - picture.height()) / 2,
                            picture.width(), picture.height());
    icon().paint(&p, pictureRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    p.drawItemText(QRect(r.left(), r.bottom() - textHeight + 1, r.width(), textHeight),
                   Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), caption,
                   QPalette::ButtonText);
}

void CommandButton::applyGeometry() {
    Control::applyGeometry();
    if (!icon().isNull()) {
        const QSize avail = size() - QSize(6, 6);
        const QList<QSize> sizes = icon().availableSizes();
        // The icon's first listed size is used, or the whole space when it lists none; expandedTo
        // keeps the bound at least 1x1, so a 4x4 button still gets a 1x1 icon.
        QSize s = sizes.isEmpty() ? avail : sizes.first();
        setIconSize(s.boundedTo(avail.expandedTo(QSize(1, 1))));
    }
}

// ---- Timer

Timer::Timer(QObject* parent) : QObject(parent) {
    // A precise timer keeps the interval to the millisecond instead of letting it drift to a
    // coarser one.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Timer_);
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    apply();
}

void Timer::setHeld(bool held) {
    held_ = held;
    apply();
}

void Timer::apply() {
    const bool tick = enabled_ && !held_;
    // A timer that is already running is left alone, because starting it again would push its next
    // tick back by a whole interval.
    if (tick && !timer_.isActive())
        timer_.start();
    else if (!tick)
        timer_.stop();
}

} // namespace gb
