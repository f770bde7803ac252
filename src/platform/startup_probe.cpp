// First-paint probe: the line is written after the paint event has been
// handled, so the figure covers the whole first frame.
#include "platform/startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <cstdio>

namespace gb {
namespace {

// VmRSS of this process in kB, or -1 when the system does not say.
long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("first-paint %ld\n", residentKilobytes());
                    std::fflush(stdout);
                    // An orderly end, so that nothing is left behind for the
                    // next start to clear up (the handover point).
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

void reportFirstPaintIfAsked() {
    if (!qEnvironmentVariableIsSet("GLIMMERBOX_FIRST_PAINT_PROBE"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance()));
}

} // namespace gb
