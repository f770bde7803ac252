// The multimedia control: properties, command words and events in front of
// one device at a time. A visible instance shows a row of buttons.
//
// Times are in milliseconds for every TimeFormat: the classic packed formats
// (minutes/seconds/frames and the like) do not grow steadily, and the players
// only need Length and Position in one unit that a progress bar can follow.
#pragma once

#include "platform/controls/control.h"
#include "platform/devices/media_device.h"

#include <QStringList>
#include <QWidget>
#include <memory>

namespace gb {

class MciButtons;
class TabControl;

class MciControl : public QWidget, public Control {
    Q_OBJECT
public:
    // The buttons of the row, in their order.
    enum class Button { Prev, Next, Play, Pause, Back, Step, Stop, Record, Eject };
    // Classic values of Mode.
    enum ModeValue { ModeNotOpen = 524, ModeStop = 525, ModePlay = 526, ModeRecord = 527, ModeSeek = 528,
                     ModePause = 529, ModeReady = 530 };
    // Classic values of Done's notify code.
    enum NotifyValue { NotifySuccessful = 1, NotifySuperseded = 2, NotifyAborted = 4, NotifyFailure = 8 };

    explicit MciControl(QWidget* parent = nullptr);
    ~MciControl() override;

    // Gets a device type ready in the background ("sequencer": loads the
    // SoundFont), so that its first Open is quick.
    static void prepare(const QString& deviceType);
    // Prepares the device type whenever the user comes to page `tab`: the
    // moment to load the media components and, for the sequencer, the
    // SoundFont, so that the first file the user picks plays at once.
    static void prepareOnPage(TabControl& tabs, int tab, const QString& deviceType);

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
    // Target of "Seek", in the unit of TimeFormat.
    qint32 To() const { return to_; }
    void setTo(qint32 to) { to_ = to; }

    // Sends a command word ("Open", "play", "STOP", "Close", "Seek", "Prev",
    // "Next", "Pause", "Back", "Step", "Eject", "Unload"), compared without
    // regard to case. A command that does not fit the device's state changes
    // nothing; its failure is recorded (Error), never thrown. Wait and
    // Notify apply to this one command and are false again afterwards: with
    // Wait, "Play" returns when playback has ended; without, at once.
    void setCommand(const QString& command);
    QString Command() const { return lastCommand_; }

    // In the unit of TimeFormat; 0 with nothing open.
    qint32 Length() const;
    qint32 Position() const;
    qint32 Track() const;
    // One of ModeValue.
    int Mode() const;

    // What a click on a button of the row does: the button's Click event
    // (PrevClick, NextClick; a non-zero cancel stops there), its command,
    // then its Completed event with 0 or an error code.
    void clickButton(Button button);

    // The last failure's reason, empty after a command that succeeded.
    QString Error() const { return error_; }
    // Every command sent, in order (for tests and diagnostics).
    const QStringList& commandLog() const { return log_; }
    MediaDevice* device() const { return device_.get(); }
    // The row of buttons a visible control shows.
    MciButtons* buttons() const { return buttons_; }

signals:
    // A command sent with Notify completed, or playback ended: at its end
    // with NotifySuccessful; on a failure with NotifyFailure, the reason
    // then in Error.
    void Done(int notifyCode);
    void PrevClick(int& cancel);
    void NextClick(int& cancel);
    void PrevCompleted(qint32 errorCode);
    void EjectCompleted(qint32 errorCode);
    // Every command word as it arrives (before it is carried out).
    void commandSent(const QString& command);
    // A command was carried out or the device's state changed by itself.
    void stateChanged();

private:
    Status run(const QString& word, bool wait);
    Status open();
    void closeDevice();
    void waitUntilPlayed();

    QString deviceType_, fileName_, lastCommand_, error_;
    bool notify_ = false, wait_ = true, shareable_ = false;
    int timeFormat_ = 0;
    qint32 to_ = 0;
    // Counts opened devices, so a completion queued for a device that has
    // since closed is dropped.
    quint64 generation_ = 0;
    QStringList log_;
    std::unique_ptr<MediaDevice> device_;
    MciButtons* buttons_ = nullptr;
};

// What to tell the user after an "Open" that failed: the file and the
// reason, or an empty string when the last command succeeded.
QString openFailureMessage(const MciControl& control);

// What to tell the user after a Done with `notifyCode`: for NotifyFailure
// (playback stopped on a failure) the file and the reason, otherwise an
// empty string.
QString playbackFailureMessage(const MciControl& control, int notifyCode);

} // namespace gb
