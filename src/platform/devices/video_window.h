// The video device's own window: a top-level window titled with the clip's
// file name, sized to the clip, painting the latest frame, placed beside the
// window the user works in.
#pragma once

#include <QImage>
#include <QWidget>

namespace gb {

// Where a window whose frame is `outer` big goes on the screen area `area`
// so that it leaves `avoid` (the frame of the window the user works in)
// free: right of it, else left of it, else below, else above, the first
// side where it fits whole inside `area`; when none does, the place inside
// `area` that covers the least of `avoid`. Gives the frame's top-left
// corner; a window larger than `area` keeps its top-left corner in it.
QPoint placeBeside(const QRect& avoid, QSize outer, const QRect& area);

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // A window for a clip of `frameSize` pixels; it paints black until the
    // first frame arrives. It does not take the keyboard focus when shown.
    // It opens beside the application's active window (the one whose page
    // opened the clip), or in the middle of the screen when there is none.
    VideoWindow(const QString& title, QSize frameSize);

    QSize frameSize() const { return frameSize_; }
    // Takes a new clip size (the stream changed size); the window follows.
    void setFrameSize(QSize size);

    // Shows a new frame (drawn at frameSize()).
    void showFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }
    // Number of frames received since the window opened.
    int framesShown() const { return framesShown_; }

signals:
    // The user closed the window.
    void closedByUser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void place();
    QSize frameSize_;
    QImage frame_;
    int framesShown_ = 0;
};

} // namespace gb
