// Top-level windows with twips geometry and a fixed frame.
#include "platform/controls/form.h"

#include "platform/controls/keyboard_reach.h"
#include "platform/screen.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>

namespace gb {

namespace {

// Screen readers see every form as a window (a frame), with its caption as
// its name, as they see the message boxes as alerts.
QAccessibleInterface* formAccessible(const QString&, QObject* object) {
    if (auto* form = qobject_cast<Form*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

Form::Form(QWidget* parent, Border border)
    : QWidget(parent, Qt::Window), Control(this), border_(border), client_(new QWidget(this)) {
    if (border == Border::FixedCaptionOnly)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    else
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    client_->setObjectName(QStringLiteral("client"));
    client_->installEventFilter(this);
    client_->setMouseTracking(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    client_->setAutoFillBackground(false);
    static const bool accessibleAsWindow = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleAsWindow);
    new KeyboardReach(this);
}

QMenuBar* Form::menuBar() {
    if (!menuBar_) {
        menuBar_ = new QMenuBar(this);
        menuBar_->setNativeMenuBar(false);
        // Menus read in the regular weight, unlike the bold window font.
        menuBar_->setFont(windowFont(false));
        menuBar_->show();
        layoutClient();
    }
    return menuBar_;
}

QMargins Form::frameMarginsPx() const {
    if (border_ == Border::FixedNoCaption)
        return QMargins();
    return QMargins(4, 22, 4, 4);
}

std::optional<FrameRequest> Form::frameRequest() const {
    if (border_ == Border::FixedCaptionOnly)
        return titleAndBorderOnly();
    return std::nullopt;
}

void Form::applyGeometry() {
    const QRect outer = pixelRect(Left(), Top(), Width(), Height());
    const QMargins m = frameMarginsPx();
    const QSize inner(std::max(1, outer.width() - m.left() - m.right()),
                      std::max(1, outer.height() - m.top() - m.bottom()));
    // A shown window sent to a new place, or grown, is placed afresh where
    // the desktop does not let a program move its window (see placeAfresh).
    const bool newPlace = isVisible() && (outer.topLeft() != placedOuter_.topLeft() ||
                                          outer.width() > placedOuter_.width() ||
                                          outer.height() > placedOuter_.height());
    placedOuter_ = outer;
    setFixedSize(inner);
    // A window in the full-screen state keeps the size asked for too.
    if (size() != inner)
        resize(inner);
    move(outer.topLeft() + frameCorrection_);
    layoutClient();
    if (newPlace)
        placeAfresh(this);
    scheduleFrameCheck();
}

// The frame the desktop really draws (mutter's tall title bar without side
// borders, a compositor that draws none) differs from the classic one the
// outer size counts, and window managers place a window by its frame in
// ways of their own. Shortly after each of the program's own placements,
// where the window really lies is measured (and kept for windows that must
// keep clear of it, such as the video window), and the window is moved by
// what is missing so that its real frame has the centre the classic frame
// would have had: a centred window looks centred on every desktop. Never
// after the user moved the window.
void Form::scheduleFrameCheck() {
    if (!isVisible() || isFullScreen() || border_ != Border::FixedCaptionOnly)
        return;
    // Placements made together (a layout change moves and widens the
    // window in several steps) are checked once, after the last of them.
    const int round = ++frameCheckRound_;
    for (const int ms : {120, 400, 1000})
        QTimer::singleShot(ms, this, [this, round] {
            if (round == frameCheckRound_)
                checkFrame();
        });
}

void Form::checkFrame() {
    if (!isVisible() || isFullScreen())
        return;
    const std::optional<QRect> real = framedRect(this);
    if (!real)
        return;
    setProperty(kFramedRectProperty, *real);
    const QRect& outer = placedOuter_;
    const QPoint wanted(outer.x() + (outer.width() - real->width()) / 2,
                        outer.y() + (outer.height() - real->height()) / 2);
    const QPoint miss = wanted - real->topLeft();
    // A frame is tens of pixels; anything larger is not the frame's doing.
    if (miss.manhattanLength() <= 1 || std::abs(miss.x()) > 64 || std::abs(miss.y()) > 64)
        return;
    frameCorrection_ += miss;
    const bool active = isActiveWindow();
    move(outer.topLeft() + frameCorrection_);
    // KWin on Xwayland sometimes takes the focus from a window that moves
    // itself just after it was mapped: a window that had the keyboard and
    // lost it that way gets it back.
    if (active)
        QTimer::singleShot(300, this, [this] {
            if (isVisible() && !isMinimized() && !isActiveWindow() &&
                !QApplication::activeWindow())
                bringToFront(this);
        });
}

void Form::layoutClient() {
    int top = 0;
    if (menuBar_) {
        const int h = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, width(), h);
        top = h;
    }
    client_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void Form::showEvent(QShowEvent* event) {
    // Runs before the window is mapped: the frame request and the normal
    // state reach the window manager with the map, also when the window was
    // minimised before it was last hidden.
    const std::optional<FrameRequest> frame = frameRequest();
    prepareToMap(this, frame ? &*frame : nullptr);
    QWidget::showEvent(event);
    scheduleFrameCheck();
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutClient();
}

void Form::setWindowStateValue(int state) {
    if (state == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
    else
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

int Form::windowStateValue() const { return (windowState() & Qt::WindowMinimized) ? 1 : 0; }

void Form::closeEvent(QCloseEvent* event) {
    // The program decides what a close gesture does; the window itself
    // never closes on its own.
    event->ignore();
    emit QueryClose();
}

void Form::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(classicKeyCode(event));
    QWidget::keyPressEvent(event);
}

void Form::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QWidget::mouseReleaseEvent(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_) {
        if (event->type() == QEvent::MouseMove)
            emit MouseMove();
        else if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton)
                emit Click();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CenterOnScreen(Control& window) {
    const Screen& s = Screen::current();
    // Integer division in C++ truncates toward zero, as the rule demands.
    const int left = (s.widthTwips() - window.Width()) / 2;
    const int top = (s.heightTwips() - window.Height()) / 2;
    window.Move(left, top, window.Width(), window.Height());
}

} // namespace gb
