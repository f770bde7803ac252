// Repaint time of a full-size view's viewport (301 x 221 pixels) showing a
// 4000 x 3000 picture at several zooms, against what a view built on a full
// scaled copy would pay at each zoom step; and the memory the zooms take.
#include "platform/controls/image_box.h"
#include "platform/pictures/picture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 200;

template <typename F> double medianMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

QImage testPicture() {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(20, 40, 160));
    g.setColorAt(1, QColor(250, 210, 90));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    for (int x = 0; x < 4000; x += 50)
        p.drawLine(x, 0, 4000 - x, 3000);
    return img;
}

void printFigure(const char* name, double value, const char* unit, const char* refName,
                 double ref) {
    std::printf("figure %s: %.4f %s | %s: %.4f %s | ratio %.4f\n", name, value, unit, refName, ref,
                unit, ref > 0 ? value / ref : 0.0);
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QImage image = testPicture();
    QWidget window;
    window.resize(400, 300);
    auto* viewport = new QWidget(&window);
    viewport->setGeometry(10, 10, 301, 221);
    auto* box = new gb::ImageBox(viewport);
    box->setStretch(true);
    box->setPicture(std::make_shared<gb::RasterPicture>(image));
    window.show();
    QApplication::processEvents();

    const long rssBefore = residentKb();
    // Zoom 1 is the natural size: 60000 x 45000 twips at 15 twips per pixel.
    const std::vector<double> zooms = {0.1, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    std::vector<double> repaints;
    for (const double zoom : zooms) {
        const double w = 60000 * zoom, h = 45000 * zoom;
        box->setWidthF(w);
        box->setHeightF(h);
        // Scrolled to the middle of the picture.
        box->setLeft(int(std::min(0.0, (4515 - w) / 2)));
        box->setTop(int(std::min(0.0, (3315 - h) / 2)));
        repaints.push_back(medianMs(kRuns, [&] { viewport->repaint(); }));
    }
    const long rssAfter = residentKb();

    // Complete RLE8 pictures stay 8-bit colour indices: the same repaints
    // for such a picture, against the 32-bit one above.
    box->setPicture(std::make_shared<gb::RasterPicture>(
        image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)));
    std::vector<double> indexedRepaints;
    for (const double zoom : zooms) {
        const double w = 60000 * zoom, h = 45000 * zoom;
        box->setWidthF(w);
        box->setHeightF(h);
        box->setLeft(int(std::min(0.0, (4515 - w) / 2)));
        box->setTop(int(std::min(0.0, (3315 - h) / 2)));
        indexedRepaints.push_back(medianMs(kRuns, [&] { viewport->repaint(); }));
    }
    // The repaints really drew the picture: the viewport shows its colours.
    const QImage shot = viewport->grab().toImage();
    if (shot.pixelColor(150, 110) == window.palette().color(QPalette::Window)) {
        std::fprintf(stderr, "the viewport did not show the picture\n");
        return 1;
    }

    // A view built on a scaled copy pays for the copy at every zoom step.
    // Copies beyond the picture's own size would take hundreds of megabytes,
    // so the cost is measured on a sixteenth of the picture (a 1000 x 750
    // tile) and multiplied by 16.
    const QImage tile = image.copy(0, 0, 1000, 750);
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        const double zoom = zooms[i];
        const QSize scaledTile(std::max(1, int(1000 * zoom)), std::max(1, int(750 * zoom)));
        const double copy = 16 * medianMs(zoom > 2 ? 3 : 5, [&] {
                                const QImage s =
                                    zoom == 1.0 ? tile.copy()
                                                : tile.scaled(scaledTile, Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation);
                                (void)s;
                            });
        char name[64];
        std::snprintf(name, sizeof name, "viewport_repaint_zoom_%g", zoom);
        printFigure(name, repaints[i], "ms", "full_scaled_copy_estimate", copy);
    }
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "viewport_repaint_indexed8_zoom_%g", zooms[i]);
        printFigure(name, indexedRepaints[i], "ms", "same_picture_32bit", repaints[i]);
    }
    printFigure("memory_growth_over_all_zooms", double(rssAfter - rssBefore) / 1024.0, "MB",
                "picture_pixels", double(image.sizeInBytes()) / (1024.0 * 1024.0));
    return 0;
}
