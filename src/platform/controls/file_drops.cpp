// Drops of local files onto a window, read from the drag's URL list without
// losing a byte of their names.
#include "platform/controls/file_drops.h"

#include "platform/host_names.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace gb {

namespace {

// The host path of a file URL, or "" for anything else. The path is taken
// from its percent-encoded bytes: decoding it as UTF-8 text (toLocalFile)
// would turn a byte that is not UTF-8 into a replacement character and
// name a file that does not exist.
QString hostPathOfUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return QString();
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString(); // a file on another machine
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!bytes.startsWith('/'))
        return QString();
    return decodeHostName(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool offersCopy(const QDropEvent& event) {
    return event.possibleActions() & Qt::CopyAction;
}

} // namespace

QStringList droppedHostPaths(const QMimeData& data) {
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    for (const QUrl& url : data.urls()) {
        const QString path = hostPathOfUrl(url);
        if (path.isEmpty())
            return QStringList();
        paths << path;
    }
    return paths;
}

FileDrops::FileDrops(QWidget* window) : QObject(window), window_(window) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (offersCopy(*drag) && !droppedHostPaths(*drag->mimeData()).isEmpty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedHostPaths(*drop->mimeData());
        if (!offersCopy(*drop) || paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        QMetaObject::invokeMethod(
            this, [this, paths] { emit filesDropped(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

} // namespace gb
