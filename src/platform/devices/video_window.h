// The video device's own window: a top-level window titled with the clip's
// file name, sized to the clip, painting the latest frame.
#pragma once

#include <QImage>
#include <QWidget>

namespace gb {

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // A window for a clip of `frameSize` pixels; it paints black until the
    // first frame arrives. It does not take the keyboard focus when shown.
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
    void placeCentred();
    QSize frameSize_;
    QImage frame_;
    int framesShown_ = 0;
};

} // namespace gb
