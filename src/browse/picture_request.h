// Pictures read off the user-interface thread for the preview, the views and
// the full-screen window.
#pragma once

#include "platform/pictures/picture.h"
#include "platform/status.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

namespace gb {

// Loads pictures one at a time on a thread of its own. Only the latest
// request counts: a request that a newer one superseded before it started is
// dropped unread, and the result of one that was already running is thrown
// away, so holding an arrow key through a folder of large pictures keeps the
// list moving and memory holds at most the picture shown and the one being
// read.
class PictureRequest : public QObject {
    Q_OBJECT
public:
    // Reads a picture by its Windows path; the program's loader unless a
    // test gives another.
    using Loader = std::function<Expected<PicturePtr>(const QString& windowsPath)>;

    explicit PictureRequest(QObject* parent = nullptr, Loader loader = {});
    ~PictureRequest() override;

    void load(const QString& windowsPath);
    // Forgets the request in progress: its result is not delivered.
    void cancel();
    bool busy() const { return pending_ > 0; }

    // True while any request of the program is still reading a picture.
    static bool anyBusy();

signals:
    void loaded(const QString& windowsPath, gb::PicturePtr picture);
    void failed(const QString& windowsPath, const QString& reason);

private:
    Loader loader_;
    std::shared_ptr<std::atomic<quint64>> latest_;
    int pending_ = 0;
    QThreadPool pool_;
};

} // namespace gb
