// Choosing a device from its type name or from a file's extension.
#include "platform/devices/media_backend.h"

namespace gb {

// Uses deviceType when it is not blank, otherwise guesses the type from fileName's extension, then
// asks the backend for a device of that type.
std::unique_ptr<MediaDevice> createDeviceFor(const QString& deviceType, const QString& fileName) {
    // Surrounding spaces and case are dropped, so " WaveAudio " becomes "waveaudio".
    QString type = deviceType.trimmed().toLower();
    if (type.isEmpty()) {
        const QString lower = fileName.toLower();
        if (lower.endsWith(QLatin1String(".wav")))
            type = QStringLiteral("waveaudio");
        else if (lower.endsWith(QLatin1String(".mid")) || lower.endsWith(QLatin1String(".rmi")))
            type = QStringLiteral("sequencer");
        else if (lower.endsWith(QLatin1String(".avi")) || lower.endsWith(QLatin1String(".mov")))
            type = QStringLiteral("avivideo");
    }
    // An unrecognised extension leaves type empty. No extension leads to "cdaudio".
    if (type.isEmpty())
        return nullptr;
    return mediaBackend().createDevice(type);
}

} // namespace gb
