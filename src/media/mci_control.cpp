// The multimedia control: command words carried out on the device chosen
// from DeviceType or the file's extension.
#include "media/mci_control.h"

#include "media/mci_buttons.h"
#include "platform/controls/containers.h"

#include "platform/devices/media_backend.h"

#include <QEventLoop>
#include <QPointer>
#include <limits>

namespace gb {
namespace {

// Values past the 32-bit range stick at its ends: 3,000,000,000 ms reads as 2,147,483,647.
qint32 toInt32(qint64 v) {
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// The one reason given by every command that needs an open device.
Status nothingOpen() { return Status::failure(QStringLiteral("Nothing is open.")); }

} // namespace

// The row of buttons is built here, with the control as its parent.
MciControl::MciControl(QWidget* parent) : QWidget(parent), Control(this) {
    buttons_ = new MciButtons(*this);
}

// Trimming and lowering make " CDAudio " and "cdaudio" prepare the same type.
void MciControl::prepare(const QString& deviceType) {
    prepareMediaInBackground(deviceType.trimmed().toLower());
}

void MciControl::prepareOnPage(TabControl& tabs, int tab, const QString& deviceType) {
    // The connection lives as long as tabs; deviceType is copied into the lambda, and prepare runs
    // on every click that lands on that page, not just the first.
    connect(&tabs, &TabControl::Click, &tabs, [&tabs, tab, deviceType] {
        if (tabs.Tab() == tab)
            prepare(deviceType);
    });
}

MciControl::~MciControl() {
    // Bumping the generation makes any completion still queued for the old device stale before the
    // device goes.
    ++generation_;
    device_.reset();
}

void MciControl::setCommand(const QString& command) {
    lastCommand_ = command;
    log_ << command;
    emit commandSent(command);
    // Wait and Notify belong to this one command.
    const bool wait = wait_;
    const bool notify = notify_;
    wait_ = false;
    notify_ = false;
    const QString word = command.trimmed().toLower();
    // A handler run during the command, for instance while waiting for playback, may delete the
    // control; then no member is touched after run.
    QPointer<MciControl> self(this);
    const Status result = run(word, wait);
    if (!self)
        return;
    // Each command overwrites Error, so a failure is seen only until the next command.
    error_ = result.reason();
    emit stateChanged();
    // Play reports its completion when playback ends; everything else has
    // completed by now.
    if (notify && result.ok() && word != QLatin1String("play")) {
        // If the device is closed or another opened before the queued call runs, the generation no
        // longer matches and no Done is sent.
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_)
                    emit Done(NotifySuccessful);
            },
            Qt::QueuedConnection);
    }
}

// Open and Close are handled first because they make sense with no device open.
Status MciControl::run(const QString& word, bool wait) {
    if (word == QLatin1String("open"))
        return open();
    if (word == QLatin1String("close")) {
        if (!device_)
            return nothingOpen();
        closeDevice();
        return Status::success();
    }
    // Known words that need a device say nothing is open; any other word is reported as not a
    // command.
    if (!device_) {
        if (word == QLatin1String("play") || word == QLatin1String("stop") || word == QLatin1String("pause") ||
            word == QLatin1String("seek") || word == QLatin1String("prev") || word == QLatin1String("next") ||
            word == QLatin1String("back") || word == QLatin1String("step") || word == QLatin1String("eject") ||
            word == QLatin1String("unload") || word == QLatin1String("record") || word == QLatin1String("save") ||
            word == QLatin1String("sound"))
            return nothingOpen();
        return Status::failure(QStringLiteral("\"%1\" is not a command.").arg(word));
    }
    if (word == QLatin1String("play")) {
        Status s = device_->play();
        // Waits only when Play succeeded and Wait was set for this command.
        if (s && wait)
            waitUntilPlayed();
        return s;
    }
    if (word == QLatin1String("stop"))
        return device_->stop();
    if (word == QLatin1String("pause"))
        return device_->pause();
    if (word == QLatin1String("seek"))
        return device_->seek(to_);
    // A device without tracks, such as a single file, has Prev seek to its start and Next to its
    // end.
    if (word == QLatin1String("prev"))
        return device_->trackCount() > 0 ? device_->previous() : device_->seek(0);
    if (word == QLatin1String("next"))
        return device_->trackCount() > 0 ? device_->next() : device_->seek(device_->lengthMs());
    if (word == QLatin1String("back"))
        return device_->back();
    if (word == QLatin1String("step"))
        return device_->step();
    if (word == QLatin1String("eject"))
        return device_->eject();
    if (word == QLatin1String("unload"))
        return Status::success(); // nothing to release before Close
    if (word == QLatin1String("record") || word == QLatin1String("save") || word == QLatin1String("sound"))
        return Status::failure(QStringLiteral("The %1 device cannot do that.").arg(device_->type()));
    return Status::failure(QStringLiteral("\"%1\" is not a command.").arg(word));
}

// Example: after Eject a CD reads NotReady, so a second Open builds a new device rather than
// failing as already open.
Status MciControl::open() {
    // A device without its medium (a CD after Eject) reads as not open
    // (Mode), so Open opens afresh: a disc put back in the drive, or the
    // CD image, loads again, as the first Open loaded it. Until that
    // succeeds the old device stays.
    const bool reopening = device_ && device_->mode() == MediaDevice::Mode::NotReady;
    if (device_ && !reopening)
        return Status::failure(QStringLiteral("A device is already open; close it first."));
    // cdaudio needs no file; every other type needs a file name, and one ending in a backslash
    // counts as none.
    const bool needsFile = deviceType_.trimmed().compare(QLatin1String("cdaudio"), Qt::CaseInsensitive) != 0;
    if (needsFile && (fileName_.trimmed().isEmpty() || fileName_.endsWith(QLatin1Char('\\'))))
        return Status::failure(QStringLiteral("No file was chosen."));
    auto device = createDeviceFor(deviceType_, fileName_);
    if (!device) {
        if (deviceType_.trimmed().isEmpty())
            return Status::failure(QStringLiteral("No device plays files of this kind."));
        return Status::failure(QStringLiteral("The device \"%1\" is not available.").arg(deviceType_));
    }
    // The new device is opened first, so a failed Open leaves device_ as it was.
    if (Status s = device->open(fileName_); !s)
        return s;
    // The old device is closed only once its replacement has opened.
    if (reopening)
        closeDevice();
    device_ = std::move(device);
    // Every Open starts a new generation, which the signal lambdas below compare against to ignore
    // a device that has since been replaced.
    const quint64 generation = ++generation_;
    // Queued, so that handlers of Done may close the device safely: the
    // device's own emission has finished by then.
    connect(
        device_.get(), &MediaDevice::done, this,
        [this, generation] {
            if (generation == generation_ && device_)
                emit Done(NotifySuccessful);
        },
        Qt::QueuedConnection);
    // A failure while playing is recorded like a command's and ends
    // playback with a failure notice.
    connect(
        device_.get(), &MediaDevice::failed, this,
        [this, generation](const QString& reason) {
            if (generation != generation_ || !device_)
                return;
            error_ = reason;
            emit stateChanged();
            emit Done(NotifyFailure);
        },
        Qt::QueuedConnection);
    // Mode changes repaint the control and raise stateChanged, which refreshes the buttons.
    connect(device_.get(), &MediaDevice::modeChanged, this, qOverload<>(&QWidget::update));
    connect(device_.get(), &MediaDevice::modeChanged, this, &MciControl::stateChanged);
    return Status::success();
}

// Callers make sure a device is open; the generation bump drops its queued signals and
// disconnecting first keeps anything close() emits from reaching the control; the device is
// destroyed when this function returns.
void MciControl::closeDevice() {
    ++generation_;
    std::unique_ptr<MediaDevice> device = std::move(device_);
    device->disconnect(this);
    device->close();
    update();
}

void MciControl::waitUntilPlayed() {
    // Like the classic control, the caller waits until the sound has been
    // played; paint and timer events still run meanwhile.
    QEventLoop loop;
    // The device may be destroyed while the loop runs; the guarded pointer and the destroyed
    // connection end the loop then.
    QPointer<MediaDevice> device(device_.get());
    connect(device_.get(), &MediaDevice::done, &loop, &QEventLoop::quit);
    connect(device_.get(), &MediaDevice::failed, &loop, &QEventLoop::quit);
    connect(device_.get(), &MediaDevice::modeChanged, &loop, [&loop, device] {
        if (!device || device->mode() != MediaDevice::Mode::Playing)
            loop.quit();
    });
    connect(device_.get(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // If playback already stopped before the loop starts, none of the signals above would come, so
    // the loop is skipped.
    if (device_->mode() == MediaDevice::Mode::Playing)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

qint32 MciControl::Length() const { return device_ ? toInt32(device_->lengthMs()) : 0; }
qint32 MciControl::Position() const { return device_ ? toInt32(device_->positionMs()) : 0; }
qint32 MciControl::Track() const { return device_ ? device_->currentTrack() : 0; }

// ModeRecord and ModeSeek are never returned; NotReady maps to ModeNotOpen, so a drive with no
// disc reads the same as no device.
int MciControl::Mode() const {
    if (!device_)
        return ModeNotOpen;
    switch (device_->mode()) {
    case MediaDevice::Mode::NotOpen: return ModeNotOpen;
    case MediaDevice::Mode::NotReady: return ModeNotOpen;
    case MediaDevice::Mode::Stopped: return ModeStop;
    case MediaDevice::Mode::Playing: return ModePlay;
    case MediaDevice::Mode::Paused: return ModePause;
    case MediaDevice::Mode::Open: return ModeReady;
    }
    return ModeNotOpen;
}

void MciControl::clickButton(Button button) {
    // Indexed by Button; "Record" reaches run and fails there.
    static const char* const words[] = {"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"};
    int cancel = 0;
    // Only Prev and Next raise a Click event; a handler that sets cancel non-zero stops the click
    // before any command is sent.
    if (button == Button::Prev)
        emit PrevClick(cancel);
    else if (button == Button::Next)
        emit NextClick(cancel);
    if (cancel)
        return;
    QPointer<MciControl> self(this);
    setCommand(QLatin1String(words[int(button)]));
    if (!self)
        return;
    // The Completed events get 0 after success and 1 after any failure, whatever its reason.
    const qint32 code = error_.isEmpty() ? 0 : 1;
    if (button == Button::Prev)
        emit PrevCompleted(code);
    else if (button == Button::Eject)
        emit EjectCompleted(code);
}

QString openFailureMessage(const MciControl& control) {
    if (control.Error().isEmpty())
        return QString();
    // The file name comes first, then the recorded reason.
    return QStringLiteral("\"%1\" cannot be played.\n\n%2").arg(control.FileName(), control.Error());
}

QString playbackFailureMessage(const MciControl& control, int notifyCode) {
    // Anything but NotifyFailure, or a failure without a reason, gives no message.
    if (notifyCode != MciControl::NotifyFailure || control.Error().isEmpty())
        return QString();
    return QStringLiteral("\"%1\" stopped playing.\n\n%2").arg(control.FileName(), control.Error());
}

} // namespace gb
