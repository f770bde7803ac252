// The video device's own window.
#include "platform/devices/video_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>

namespace gb {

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
    placeCentred();
}

// The window opens in the middle of the screen the user works on, whole in
// sight, rather than where the window manager would put a window that names
// no place of its own.
void VideoWindow::placeCentred() {
    const QWidget* active = QApplication::activeWindow();
    const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The picture itself is centred; the window manager's frame goes around
    // it (its size is not known before the window is mapped).
    const QRect area = screen->availableGeometry();
    setGeometry(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2,
                width(), height());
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
        placeCentred();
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
