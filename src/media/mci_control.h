// The multimedia control: properties, command words and events in front of
// one device at a time. A visible instance shows a row of buttons.
#pragma once

#include "platform/controls/control.h"
#include "platform/devices/media_device.h"

#include <QStringList>
#include <QWidget>
#include <memory>

namespace gb {

class MciControl : public QWidget, public Control {
    Q_OBJECT
public:
    explicit MciControl(QWidget* parent = nullptr);
    ~MciControl() override;

    QString DeviceType() const { return deviceType_; }
    void setDeviceType(const QString& type) { deviceType_ = type; }
    QString FileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    bool Notify() const { return notify_; }
    void setNotify(bool on) { notify_ = on; }
    bool Wait() const { return wait_; }
    void setWait(bool on) { wait_ = on; }
    bool Shareable() const { return shareable_; }
    void setShareable(bool on) { shareable_ = on; }
    int TimeFormat() const { return timeFormat_; }
    void setTimeFormat(int format) { timeFormat_ = format; }

    // Sends a command word ("Open", "play", "STOP", "Close", ...), compared
    // without regard to case. A command that does not fit the device's state
    // changes nothing; its failure is recorded (Error, commandLog), never
    // thrown.
    void setCommand(const QString& command);
    QString Command() const { return lastCommand_; }

    // In the unit of TimeFormat; 0 with nothing open.
    qint32 Length() const;
    qint32 Position() const;
    qint32 Track() const;

    // The last failure's reason, empty after a command that succeeded.
    QString Error() const { return error_; }
    // Every command sent, in order (for tests and diagnostics).
    const QStringList& commandLog() const { return log_; }
    MediaDevice* device() const { return device_.get(); }

signals:
    void Done(int notifyCode);
    void PrevClick(int& cancel);
    void NextClick(int& cancel);
    void PrevCompleted(qint32 errorCode);
    void EjectCompleted(qint32 errorCode);
    // Every command word as it arrives (before it is carried out).
    void commandSent(const QString& command);

private:
    QString deviceType_, fileName_, lastCommand_, error_;
    bool notify_ = false, wait_ = true, shareable_ = false;
    int timeFormat_ = 0;
    QStringList log_;
    std::unique_ptr<MediaDevice> device_;
};

} // namespace gb
