// Top-level windows with twips geometry and a fixed frame.
#include "platform/controls/form.h"

#include "platform/controls/keyboard_reach.h"
#include "platform/screen.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>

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
    setFixedSize(inner);
    move(outer.topLeft());
    layoutClient();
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
