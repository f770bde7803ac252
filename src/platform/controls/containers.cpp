// Frames, 3-D panels and the tabbed control, drawn in the classic manner.
#include "platform/controls/containers.h"

#include "platform/screen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTabBar>

namespace gb {

namespace {

// Raised: white top and left, grey bottom and right; inset swaps the two. The lines lie on r's own
// last row and column, so callers pass a rectangle one pixel in from the widget's edge.
void drawBevel(QPainter& p, QRect r, bool raised) {
    const QColor light = raised ? Qt::white : QColor(128, 128, 128);
    const QColor dark = raised ? QColor(128, 128, 128) : Qt::white;
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// ---- Frame

Frame::Frame(QWidget* parent) : QWidget(parent), Control(this) {
    setMouseTracking(true);
    // The frame takes its parent's font, or the window font when it has no parent.
    setFont(parent ? parent->font() : windowFont());
}

void Frame::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void Frame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    // With a caption the border starts half a text line down, so the caption sits across the top
    // edge.
    const int top = caption_.isEmpty() ? 0 : fm.height() / 2;
    // Right and bottom stop two pixels short, leaving room for the white line drawn one pixel
    // further down and right.
    QRect r = rect().adjusted(0, top, -2, -2);
    // Etched edge: a dark line with a white line beside it.
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r);
    p.setPen(Qt::white);
    p.drawRect(r.translated(1, 1));
    if (!caption_.isEmpty()) {
        // The caption's background hides the border behind it; the 4 extra pixels pad the text, 2
        // on each side, starting 6 pixels in.
        const int w = fm.horizontalAdvance(caption_) + 4;
        const QRect textRect(6, 0, w, fm.height());
        p.fillRect(textRect, palette().window());
        p.setPen(palette().windowText().color());
        p.drawText(textRect, Qt::AlignCenter, caption_);
    }
}

void Frame::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Frame::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    QWidget::mousePressEvent(event);
}

// ---- Panel3D

Panel3D::Panel3D(QWidget* parent) : QWidget(parent), Control(this) {
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void Panel3D::setCaption(const QString& caption) {
    // An unchanged caption returns early and causes no repaint.
    if (caption_ == caption)
        return;
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void Panel3D::setBevelOuter(Bevel bevel) {
    outer_ = bevel;
    update();
}

void Panel3D::setBevelInner(Bevel bevel) {
    inner_ = bevel;
    update();
}

void Panel3D::setCaptionAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Panel3D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (outer_ != Bevel::None) {
        drawBevel(p, r, outer_ == Bevel::Raised);
        // Each bevel leaves a one-pixel gap: in a 100x40 panel with both bevels, the outer one
        // lies on 0..99 by 0..39, the inner one on 2..97 by 2..37, and the caption uses 3..96 by
        // 3..36.
        r.adjust(1, 1, -1, -1);
    }
    if (inner_ != Bevel::None) {
        r.adjust(1, 1, -1, -1);
        drawBevel(p, r, inner_ == Bevel::Raised);
        r.adjust(1, 1, -1, -1);
    }
    if (!caption_.isEmpty()) {
        p.setPen(palette().windowText().color());
        p.setFont(font());
        // The caption stays on one line within 3 pixels of the inner sides; beyond that the
        // rectangle clips it.
        p.drawText(r.adjusted(3, 0, -3, 0), int(alignment_) | Qt::TextSingleLine, caption_);
    }
}

void Panel3D::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Panel3D::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    QWidget::mousePressEvent(event);
}

void Panel3D::mouseReleaseEvent(QMouseEvent* event) {
    // Click needs a left-button release inside the panel, so pressing and then dragging off the
    // panel raises nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QWidget::mouseReleaseEvent(event);
}

// ---- TabControl

TabControl::TabControl(QWidget* parent) : QWidget(parent), Control(this), bar_(new QTabBar(this)) {
    bar_->setObjectName(QStringLiteral("tabStrip"));
    // The tabs stretch across the whole strip, and without scroll buttons every tab is shown at
    // once.
    bar_->setExpanding(true);
    bar_->setDrawBase(false);
    bar_->setUsesScrollButtons(false);
    bar_->setMouseTracking(true);
    // Mouse events over the strip go to the bar, not to this control; eventFilter passes them on
    // as this control's own signals.
    bar_->installEventFilter(this);
    setMouseTracking(true);
    // The keyboard reaches every page: Ctrl+Tab and Ctrl+Page Down go to the
    // next page, Ctrl+Shift+Tab and Ctrl+Page Up to the previous one.
    auto step = [this](int delta) {
        const int n = int(pages_.size());
        // Stepping wraps around: with 4 pages, -1 from page 0 gives (0 - 1 + 4) % 4 = 3. With no
        // pages nothing happens.
        if (n > 0)
            setTab((current_ + delta + n) % n);
    };
    for (const QKeySequence& k :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
        auto* s = new QShortcut(k, this, [step] { step(1); });
        // A window shortcut works wherever the focus is in the window, not only on the tab
        // control.
        s->setContext(Qt::WindowShortcut);
    }
    // Ctrl+Shift+Tab can arrive as Backtab or as Tab with Shift, so both are bound.
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                  QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        auto* s = new QShortcut(k, this, [step] { step(-1); });
        s->setContext(Qt::WindowShortcut);
    }
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        // The bar reports -1 when it has no tabs. Selecting the tab that is already current
        // changes nothing, so setTab with the current index raises no Click.
        if (index < 0 || index == current_)
            return;
        const int previous = current_;
        current_ = index;
        for (std::size_t i = 0; i < pages_.size(); ++i)
            pages_[i]->setVisible(int(i) == index);
        // By now current_ already holds the new tab, so a handler reads the new tab with Tab() and
        // gets the old one as the argument.
        emit Click(previous);
    });
}

QWidget* TabControl::addTab(const QString& caption) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("page%1").arg(pages_.size()));
    page->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    pages_.push_back(page);
    bar_->addTab(caption);
    // current_ starts at 0, so the first page added is shown and later pages stay hidden until
    // they are selected.
    page->setVisible(int(pages_.size()) - 1 == current_);
    layoutPages();
    return page;
}

QString TabControl::TabCaption(int index) const {
    return bar_->tabText(index);
}

int TabControl::Tab() const {
    return current_;
}

void TabControl::setTab(int index) {
    bar_->setCurrentIndex(index);
}

void TabControl::addOverlay(QWidget* child) {
    child->setParent(this);
    overlays_.push_back(child);
    child->show();
    layoutPages();
}

void TabControl::applyGeometry() {
    Control::applyGeometry();
    layoutPages();
}

void TabControl::layoutPages() {
    const int strip = twipsToPixelsY(300);
    for (QWidget* page : pages_) {
        // Each page covers the strip as well; lowering it keeps the strip, and the overlays raised
        // after it, on top.
        page->setGeometry(0, 0, width(), height());
        page->lower();
    }
    bar_->setGeometry(0, 0, width(), strip);
    bar_->raise();
    for (QWidget* o : overlays_)
        o->raise();
}

void TabControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int strip = twipsToPixelsY(300);
    // The bevelled body starts one pixel above the bottom of the strip, inside a double raised
    // edge.
    QRect r(0, strip - 1, width() - 1, height() - strip);
    drawBevel(p, r, true);
    drawBevel(p, r.adjusted(1, 1, -1, -1), true);
}

void TabControl::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QWidget::mouseMoveEvent(event);
}

void TabControl::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    QWidget::mousePressEvent(event);
}

bool TabControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_) {
        if (event->type() == QEvent::MouseMove)
            emit MouseMove();
        else if (event->type() == QEvent::MouseButtonPress)
            emit MouseDown();
    }
    // The event is only watched, never consumed, so the tab bar still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace gb
