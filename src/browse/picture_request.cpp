#include "browse/picture_request.h"

#include "platform/pictures/picture_loader.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace gb {

namespace {

struct LoadResult {
    quint64 generation = 0;
    PicturePtr picture;
    QString reason;
};

std::atomic<int> loadsInProgress{0};

} // namespace

PictureRequest::PictureRequest(QObject* parent, Loader loader)
    : QObject(parent),
      loader_(loader ? std::move(loader)
                     : Loader([](const QString& path) { return loadPicture(path); })),
      latest_(std::make_shared<std::atomic<quint64>>(0)) {
    pool_.setMaxThreadCount(1);
}

PictureRequest::~PictureRequest() {
    // Nothing waiting is read any more; the load running now finishes on its
    // own thread and its result goes with the watchers (children).
    latest_->fetch_add(1);
    pool_.clear();
    pool_.waitForDone();
    loadsInProgress -= pending_;
}

bool PictureRequest::anyBusy() { return loadsInProgress.load() > 0; }

void PictureRequest::cancel() { latest_->fetch_add(1); }

void PictureRequest::load(const QString& windowsPath) {
    const quint64 generation = latest_->fetch_add(1) + 1;
    ++pending_;
    ++loadsInProgress;
    auto* watcher = new QFutureWatcher<LoadResult>(this);
    connect(watcher, &QFutureWatcher<LoadResult>::finished, this, [this, watcher, windowsPath] {
        const LoadResult r = watcher->result();
        watcher->deleteLater();
        --pending_;
        --loadsInProgress;
        if (r.generation != latest_->load())
            return; // a newer request superseded this one
        if (r.picture)
            emit loaded(windowsPath, r.picture);
        else
            emit failed(windowsPath, r.reason);
    });
    watcher->setFuture(QtConcurrent::run(&pool_, [latest = latest_, loader = loader_, windowsPath, generation] {
        if (generation != latest->load())
            return LoadResult{}; // superseded while it waited: not read at all
        Expected<PicturePtr> picture = loader(windowsPath);
        return picture ? LoadResult{generation, *picture, QString()}
                       : LoadResult{generation, nullptr, picture.reason()};
    }));
}

} // namespace gb
