// Picture preview: the selected file's path goes into Text1 first, then the
// picture is read in the background and shown stretched in Image2.
#include "browse/preview.h"

#include "browse/file_panes.h"
#include "platform/pictures/picture_loader.h"
#include "shell/main_window.h"

#include <QtConcurrent>

namespace gb {

namespace {
struct LoadResult {
    quint64 generation;
    QString path;
    PicturePtr picture;
    QString reason;
};
} // namespace

PictureRequest::PictureRequest(QObject* parent) : QObject(parent) {}

PictureRequest::~PictureRequest() {
    // Results still on their way are dropped with the watchers (children).
}

void PictureRequest::load(const QString& windowsPath) {
    const quint64 generation = ++generation_;
    ++pending_;
    auto* watcher = new QFutureWatcher<LoadResult>(this);
    connect(watcher, &QFutureWatcher<LoadResult>::finished, this, [this, watcher] {
        const LoadResult r = watcher->result();
        watcher->deleteLater();
        --pending_;
        if (r.generation != generation_)
            return; // a newer selection superseded this one
        if (r.picture)
            emit loaded(r.path, r.picture);
        else
            emit failed(r.path, r.reason);
    });
    watcher->setFuture(QtConcurrent::run([windowsPath, generation] {
        Expected<PicturePtr> picture = loadPicture(windowsPath);
        return picture ? LoadResult{generation, windowsPath, *picture, QString()}
                       : LoadResult{generation, windowsPath, nullptr, picture.reason()};
    }));
}

QString pictureNotShownText(const QString& windowsPath, const QString& reason) {
    return QStringLiteral("The picture \"%1\" cannot be shown: %2.").arg(windowsPath, reason);
}

QString pictureNotShownTitle() { return QStringLiteral("Picture Not Shown"); }

Preview::Preview(Form1& form) : form_(form) {
    connect(form.File1, &FileList::Click, this, &Preview::File1_Click);
    connect(&request_, &PictureRequest::loaded, this,
            [this](const QString&, PicturePtr picture) { showPicture(picture, QString()); });
    connect(&request_, &PictureRequest::failed, this, [this](const QString& path, const QString& reason) {
        showPicture(nullptr, pictureNotShownText(path, reason));
    });
}

// A picture that cannot be read leaves the preview empty and says why in its
// tooltip and accessible description. The preview never opens a message box:
// it follows the selection, and a box would stop the arrow keys and swallow
// the second click of a double-click; opening the file reports the failure.
void Preview::showPicture(const PicturePtr& picture, const QString& problem) {
    form_.Image2->setPicture(picture);
    form_.Image2->setToolTip(problem);
    form_.Image2->setAccessibleDescription(problem);
}

void Preview::File1_Click() {
    SelectedFilePath(*form_.File1, *form_.Text1);
    request_.load(form_.Text1->Text());
}

} // namespace gb
