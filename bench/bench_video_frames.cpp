// What making a video frame opaque costs: every 320 x 250 frame the video
// device draws gets its pad bytes set before the window shows it, measured
// against the cheapest pass over the same pixels (a plain copy).
#include "bench_common.h"
#include "platform/devices/avivideo_mpv.h"

#include <QImage>
#include <cstring>
#include <vector>

int main() {
    constexpr int kFramesPerRun = 2000;
    QImage frame(320, 250, QImage::Format_RGB32);
    // A frame as the software output leaves it: colours with pad bytes of 0.
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = quint32((x * 7 + y * 13) & 0xffffff);
    }
    std::vector<uchar> copy(std::size_t(frame.sizeInBytes()));
    volatile quint32 sink = 0;

    const double opaque = gbbench::medianMs(15, [&] {
        for (int i = 0; i < kFramesPerRun; ++i) {
            gb::makeOpaque(frame);
            // The next frame arrives with its pad bytes undefined again.
            frame.scanLine(i % frame.height())[3] = 0;
        }
        sink = sink + *reinterpret_cast<const quint32*>(frame.constBits());
    });
    const double copied = gbbench::medianMs(15, [&] {
        for (int i = 0; i < kFramesPerRun; ++i) {
            std::memcpy(copy.data(), frame.constBits(), copy.size());
            copy[std::size_t(i) % copy.size()] ^= 1;
        }
        sink = sink + copy[0];
    });
    // Milliseconds per run of kFramesPerRun frames are microseconds per
    // frame after dividing by kFramesPerRun / 1000.
    const double perFrame = 1000.0 / kFramesPerRun;
    gbbench::figure("opaque_frame_320x250", opaque * perFrame, "us",
                    "copy of the frame", copied * perFrame);
    return 0;
}
