// Files dropped onto a window from a file manager: the window takes the
// drag only when it carries local files, and hands their host paths on.
#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

namespace gb {

// The host paths of a drag's files, as hostPathText gives them (bytes that
// are not UTF-8 escaped, so every name opens again), in the drag's order.
// Empty when the drag carries no URLs or any URL is no local file: such a
// drag is refused as a whole rather than opened in part.
QStringList droppedHostPaths(const QMimeData& data);

// Watches a window for drags. A drag of local files is taken as a copy, the
// only action offered to the source (a move would let it delete the files
// once they were dropped); anything else is refused, so the pointer shows
// that it cannot be dropped. After a drop, filesDropped carries the paths
// once control is back in the event loop: the drag source waits for the
// drop to finish, and whatever the files open must not keep it waiting.
class FileDrops : public QObject {
    Q_OBJECT
public:
    explicit FileDrops(QWidget* window);

signals:
    void filesDropped(const QStringList& hostPaths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace gb
