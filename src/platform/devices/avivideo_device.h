// The avivideo device: AVI and MOV clips played by libmpv, their frames
// shown in the device's own video window.
#pragma once

#include "platform/devices/media_device.h"
#include "platform/devices/video_window.h"

#include <QPointer>
#include <atomic>
#include <memory>
#include <vector>

struct mpv_event;

namespace gb {

class MpvCore;

class AviVideoDevice : public MediaDevice {
    Q_OBJECT
public:
    explicit AviVideoDevice(QObject* parent = nullptr);
    ~AviVideoDevice() override;

    QString type() const override { return QStringLiteral("avivideo"); }

    // Opens the clip stopped at its first frame and shows its window. The
    // clip that was open is closed first, even if the new one fails.
    Status open(const QString& windowsPath) override;
    void close() override;

    // Plays on from the current position; a clip that played to its end
    // starts again from the beginning. Shows the window again if the user
    // closed it.
    Status play() override;
    Status stop() override;
    Status pause() override;
    Status seek(qint64 ms) override;

    qint64 lengthMs() const override { return lengthMs_; }
    qint64 positionMs() const override;
    Mode mode() const override { return mode_; }

    // The window of the open clip; null when nothing is open.
    VideoWindow* window() const { return window_; }
    // How long the most recent frames took to draw (diagnostics; empty when
    // nothing is open).
    std::vector<qint64> recentDrawTimesNs() const;

private:
    static void onEvents(void* self);
    void drainEvents();
    void handleEvent(mpv_event* event);
    void setMode(Mode mode);
    Status halt(Mode mode);
    void userClosedWindow();

    std::unique_ptr<MpvCore> core_;
    QPointer<VideoWindow> window_;
    qint64 lengthMs_ = 0;
    Mode mode_ = Mode::NotOpen;
    bool atEnd_ = false;
    // Set while a call to drain events is queued, so a burst of
    // notifications from libmpv queues one call.
    std::atomic<bool> eventsQueued_{false};
};

} // namespace gb
