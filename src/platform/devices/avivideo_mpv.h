// One libmpv player core with a software render context, owned as a whole:
// creating it sets every option the video device relies on, destroying it
// silences its callbacks before anything is freed.
#pragma once

#include "platform/status.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace gb {

// Draws libmpv's frames into pictures on a thread of its own. libmpv's
// video output waits for each frame to be drawn, and a thread that draws
// must not also wait on the core (property reads, pause), or both stall;
// so the user-interface thread only receives finished pictures.
class FrameRenderer : public QObject {
    Q_OBJECT
public:
    explicit FrameRenderer(mpv_render_context* context);

    // The size pictures are drawn at; until one is set, frames are taken
    // and dropped so the video output never waits. Draws the current frame
    // again at the new size. Any thread.
    void setTargetSize(QSize size);
    // Starts listening to libmpv. Any thread, once.
    void attach();
    // How long the most recent draws took, oldest first (diagnostics).
    std::vector<qint64> recentDrawTimesNs();
    // Stops drawing: once this returns, no draw runs or starts and libmpv
    // no longer calls back. Any thread.
    void shutDown();

signals:
    // A new picture (Format_RGB32), emitted on the drawing thread.
    void frameReady(const QImage& frame);

private:
    static void onUpdate(void* self);
    void draw(bool force);

    std::mutex mutex_;
    mpv_render_context* context_;
    QSize size_;
    bool stopped_ = false;
    bool framesSeen_ = false;
    std::vector<qint64> drawTimesNs_;
    std::atomic<bool> queued_{false};
};

class MpvCore {
public:
    // Called on libmpv's own threads; must only schedule work elsewhere.
    using Callback = void (*)(void* context);

    // A core ready to load a file: no terminal, no configuration files, no
    // key bindings, sound on the first output that answers (the sound
    // server, ALSA, else a silent output that keeps real time), paused at
    // the first frame after loading and at the last frame at the end.
    static Expected<std::unique_ptr<MpvCore>> create();
    ~MpvCore();
    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    // `events`: events are waiting (fetch them with nextEvent). May run on
    // any thread.
    void setEventCallback(Callback events, void* context);
    FrameRenderer* renderer() const { return renderer_; }

    // Starts loading a host file; the outcome arrives as events.
    Status load(const std::filesystem::path& hostPath);
    // The next waiting event, waiting at most `timeoutSeconds` (0: none).
    // Never null; MPV_EVENT_NONE when there is nothing.
    mpv_event* nextEvent(double timeoutSeconds);

    Status setPaused(bool paused);
    // Seeks exactly to a time; completes asynchronously.
    Status seekTo(double seconds);

    std::optional<double> doubleProperty(const char* name) const;
    std::optional<qint64> intProperty(const char* name) const;

    // The last error-level message of the core, for failure reasons.
    QString lastErrorMessage() const { return lastError_; }
    void noteLogMessage(const mpv_event* event);

private:
    MpvCore() = default;
    mpv_handle* handle_ = nullptr;
    mpv_render_context* render_ = nullptr;
    QThread renderThread_;
    FrameRenderer* renderer_ = nullptr;
    QString lastError_;
};

// Makes every pixel of a frame of Format_RGB32 opaque. libmpv's software
// output leaves the fourth byte of each pixel undefined (often 0); a
// compositor takes that byte for the window's alpha and lets the desktop
// show through the dark parts of the picture.
void makeOpaque(QImage& frame);

// A readable text for a libmpv error code.
QString mpvErrorText(int code);

} // namespace gb
