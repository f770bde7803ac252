// The video device's own window.
#include "platform/devices/video_window.h"

#include "platform/window_manager.h"

#include <QVariant>

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace gb {

namespace {

// The area covered by both rectangles, in square pixels.
qint64 overlap(const QRect& a, const QRect& b) {
    const QRect both = a & b;
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// `value` moved into [low, high]; `low` when the range is empty.
int clampInto(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The window the video belongs with: the application's active window, else
// the largest other window on screen. Never another video window.
QWidget* windowToAvoid(QWidget* self) {
    const auto usable = [self](QWidget* w) {
        return w && w != self && w->isWindow() && w->isVisible() && !w->isMinimized() &&
               !qobject_cast<VideoWindow*>(w) && w->windowType() != Qt::Popup &&
               w->windowType() != Qt::ToolTip;
    };
    if (QWidget* active = QApplication::activeWindow(); usable(active))
        return active;
    QWidget* best = nullptr;
    const auto area = [](const QWidget* w) {
        return qint64(w->frameGeometry().width()) * w->frameGeometry().height();
    };
    for (QWidget* w : QApplication::topLevelWidgets())
        if (usable(w) && (!best || area(w) > area(best)))
            best = w;
    return best;
}

} // namespace

QPoint placeBeside(const QRect& avoid, QSize outer, const QRect& area) {
    const int w = outer.width(), h = outer.height();
    // The highest left and top that keep the frame inside the area; a frame
    // too big for it keeps its top-left corner in the area.
    const int maxX = std::max(area.left(), area.right() + 1 - w);
    const int maxY = std::max(area.top(), area.bottom() + 1 - h);
    const int besideY = clampInto(avoid.top(), area.top(), maxY);
    const int besideX = clampInto(avoid.left(), area.left(), maxX);
    const QPoint sides[] = {
        {avoid.right() + 1, besideY}, // right
        {avoid.left() - w, besideY},  // left
        {besideX, avoid.bottom() + 1}, // below
        {besideX, avoid.top() - h},   // above
    };
    for (const QPoint& at : sides)
        if (area.contains(QRect(at, outer)))
            return at;
    // No side has room: of the places against the area's edges and the
    // window's edges, the one that covers the least of the window.
    const int xs[] = {avoid.right() + 1, avoid.left() - w, area.left(), maxX};
    const int ys[] = {besideY, avoid.bottom() + 1, avoid.top() - h, area.top(), maxY};
    QPoint best(clampInto(xs[0], area.left(), maxX), besideY);
    qint64 least = overlap(QRect(best, outer), avoid);
    for (int x : xs)
        for (int y : ys) {
            const QPoint at(clampInto(x, area.left(), maxX), clampInto(y, area.top(), maxY));
            const qint64 covered = overlap(QRect(at, outer), avoid);
            if (covered < least) {
                least = covered;
                best = at;
            }
        }
    return best;
}

VideoWindow::VideoWindow(const QString& title, QSize frameSize)
    : QWidget(nullptr, Qt::Window), frameSize_(frameSize.expandedTo(QSize(1, 1))) {
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(title);
    // The file list keeps the keyboard while a clip plays, so Enter on the
    // next file works without clicking back.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(frameSize_);
    place();
}

// The window opens whole on the screen the user works on, beside the
// window the user works in, so the buttons and lists there (Stop, Play, the
// clips) stay free to click; only a screen without room beside it makes it
// cover that window, as little as the screen allows.
void VideoWindow::place() {
    const QWidget* avoid = windowToAvoid(this);
    const QScreen* screen = avoid ? avoid->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!avoid) {
        // The picture itself is centred; the window manager's frame goes
        // around it (its size is not known before the window is mapped).
        setGeometry(area.x() + (area.width() - width()) / 2,
                    area.y() + (area.height() - height()) / 2, width(), height());
        return;
    }
    // The window manager frames this window as it frames the one it goes
    // beside; before it is mapped its own frame is not known. Where the
    // window has measured the frame the desktop drew around it,
    // that is the one to keep clear of; the toolkit's own idea of the frame
    // may lag behind or miss it (under mutter it has no frame at all).
    const QVariant measured = avoid->property(kFramedRectProperty);
    const QRect avoidFrame = measured.isValid() && measured.toRect().contains(avoid->geometry())
                                 ? measured.toRect()
                                 : avoid->frameGeometry();
    const QRect avoidClient = avoid->geometry();
    const QMargins frame(avoidClient.left() - avoidFrame.left(),
                         avoidClient.top() - avoidFrame.top(),
                         avoidFrame.right() - avoidClient.right(),
                         avoidFrame.bottom() - avoidClient.bottom());
    const QSize outer = size().grownBy(frame);
    // A few pixels of room between the two: the window beside may still
    // settle by a few pixels once the desktop has framed it.
    constexpr int kGap = 8;
    const QPoint at = placeBeside(avoidFrame.adjusted(-kGap, -kGap, kGap, kGap), outer, area);
    // The client goes where the frame leaves room for it.
    setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size()));
}

void VideoWindow::showFrame(const QImage& frame) {
    frame_ = frame;
    ++framesShown_;
    update();
}

void VideoWindow::setFrameSize(QSize size) {
    if (size == frameSize_ || size.isEmpty())
        return;
    frameSize_ = size;
    resize(size);
    if (!isVisible())
        place();
}

void VideoWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (frame_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
    } else if (frame_.size() == size()) {
        painter.drawImage(event->rect(), frame_, event->rect());
    } else {
        // The window and the frame differ in size (the user resized the
        // window, or a frame of the old size is still showing): the
        // picture fills the window.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), frame_);
    }
}

void VideoWindow::closeEvent(QCloseEvent* event) {
    // The window is the device's; closing it only hides it.
    event->accept();
    emit closedByUser();
}

} // namespace gb
