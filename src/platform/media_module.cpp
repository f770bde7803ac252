// Loading the media module with QLibrary: dlopen here, LoadLibrary on
// Windows. The module stays loaded until the process ends.
#include "platform/media_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThreadPool>
#include <mutex>
#include <vector>

namespace gb {
namespace {

using EntryPoint = const MediaBackend* (*)();

// What a device is when the media module could not be loaded: it fails to
// open, with the reason, and has nothing to play.
class UnavailableDevice : public MediaDevice {
public:
    // The reason is copied in when the device is made, so each device keeps the text
    // `unavailableReason()` held at that moment.
    UnavailableDevice(QString type, QString reason) : type_(std::move(type)), reason_(std::move(reason)) {}
    QString type() const override { return type_; }
    Status open(const QString&) override { return Status::failure(reason_); }
    void close() override {}
    // Since `open` never succeeds, these calls always fail with the same fixed text.
    Status play() override { return nothingOpen(); }
    Status stop() override { return nothingOpen(); }
    Status seek(qint64) override { return nothingOpen(); }
    qint64 lengthMs() const override { return 0; }
    qint64 positionMs() const override { return 0; }
    Mode mode() const override { return Mode::NotOpen; }

private:
    static Status nothingOpen() { return Status::failure(QStringLiteral("Nothing is open.")); }
    QString type_, reason_;
};

// Filled once by `loadedMediaBackend` before the fallback table is returned, so every device made
// from that table carries the joined load failures.
QString& unavailableReason() {
    static QString reason;
    return reason;
}

bool knownType(const QString& type) {
    return type == QLatin1String("waveaudio") || type == QLatin1String("sequencer") ||
           type == QLatin1String("avivideo") || type == QLatin1String("cdaudio");
}

// Only the four listed types get a failing device; any other type gets nullptr, the same as no
// device of that type.
std::unique_ptr<MediaDevice> createUnavailable(const QString& type) {
    if (!knownType(type))
        return nullptr;
    return std::make_unique<UnavailableDevice>(type, unavailableReason());
}

void prepareNothing(const QString&) {}

} // namespace

QStringList mediaModuleCandidates() {
    const QString fromEnvironment = qEnvironmentVariable("GLIMMERBOX_MEDIA_MODULE");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    const QString file = QStringLiteral(GB_MEDIA_MODULE_FILE);
    QStringList candidates;
    // `applicationDirPath` needs an application object; without one, only the installed directory
    // is tried.
    if (QCoreApplication::instance()) {
        const QDir programDir(QCoreApplication::applicationDirPath());
        candidates << programDir.filePath(file)
                   << QDir::cleanPath(programDir.filePath(QStringLiteral(GB_MEDIA_MODULE_FROM_BIN "/") + file));
    }
    candidates << QDir(QStringLiteral(GB_MEDIA_MODULE_DIR)).filePath(file);
    // When the program runs from its installed place, two entries name the same file, which would
    // otherwise be loaded and refused twice.
    candidates.removeDuplicates();
    return candidates;
}

Expected<const MediaBackend*> loadMediaModule(const QString& file) {
    // Checked first so that a missing file gives a short reason rather than the loader's error
    // text.
    if (!QFileInfo::exists(file))
        return Expected<const MediaBackend*>::failure(QStringLiteral("%1 does not exist").arg(file));
    QLibrary library(file);
    if (!library.load())
        return Expected<const MediaBackend*>::failure(library.errorString());
    const auto entry = reinterpret_cast<EntryPoint>(library.resolve("glimmerbox_media_backend"));
    const MediaBackend* backend = entry ? entry() : nullptr;
    QString refusal;
    if (!entry)
        refusal = QStringLiteral("%1 is not a Glimmerbox media module").arg(file);
    else if (!backend || backend->version != MediaBackend::kVersion || !backend->createDevice ||
             !backend->prepare)
        refusal = QStringLiteral("%1 belongs to another version of Glimmerbox").arg(file);
    if (!refusal.isEmpty()) {
        library.unload();
        return Expected<const MediaBackend*>::failure(refusal);
    }
    // Kept loaded for the life of the process: devices and their threads
    // live as long as it does. The list keeps the handles reachable.
    static std::vector<QLibrary*>* const kept = new std::vector<QLibrary*>;
    static std::mutex keptLock;
    const std::lock_guard guard(keptLock);
    kept->push_back(new QLibrary(file));
    kept->back()->load(); // one more reference to the module loaded above
    return backend;
}

const MediaBackend& loadedMediaBackend() {
    // The static initializer runs once even when several threads call at the same moment, and the
    // first candidate that loads wins. If all fail, the reasons are joined with "; ", for example
    // "a does not exist; b is not a Glimmerbox media module".
    static const MediaBackend* const backend = [] {
        QStringList reasons;
        for (const QString& file : mediaModuleCandidates()) {
            const Expected<const MediaBackend*> loaded = loadMediaModule(file);
            if (loaded)
                return *loaded;
            reasons << loaded.reason();
        }
        unavailableReason() =
            QStringLiteral("The media components of Glimmerbox cannot be loaded (%1). Reinstall "
                           "Glimmerbox with its media libraries.")
                .arg(reasons.join(QStringLiteral("; ")));
        static const MediaBackend unavailable{MediaBackend::kVersion, &createUnavailable, &prepareNothing};
        return &unavailable;
    }();
    return *backend;
}

// `type` is captured by value. A pool thread may be the first to call `mediaBackend()` and so do
// the module loading itself.
void prepareMediaInBackground(const QString& type) {
    QThreadPool::globalInstance()->start([type] { mediaBackend().prepare(type); });
}

} // namespace gb
