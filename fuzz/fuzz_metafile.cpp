// Fuzz target for the metafile player: parse, then play onto a small
// image at two sizes.
#include "platform/pictures/metafile.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

namespace {
QGuiApplication* app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The last argument 0 keeps any platform already set in the environment, so the offscreen one
    // applies only when none is given.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Inputs the quick check rejects never reach the decoder.
    if (!gb::looksLikeMetafile(bytes))
        return 0;
    const gb::Expected<gb::PicturePtr> picture = gb::decodeMetafile(bytes);
    if (!picture)
        return 0;
    QSize size2 = (*picture)->pixelSize();
    // Capping at 128×128 bounds render time for pictures declaring huge sizes; the second render
    // uses a fixed, differently proportioned size.
    size2 = size2.boundedTo(QSize(128, 128));
    (*picture)->render(size2);
    (*picture)->render(QSize(49, 45));
    return 0;
}
