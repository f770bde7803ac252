// Metafile playback speed: every WMF and EMF of the outside test files,
// played at its natural size and at the preview's size. The picture is
// parsed once; each play runs all its records again, as a repaint does.
#include "platform/pictures/metafile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGoalMs = 10.0;
constexpr int kRuns = 7;

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds to play the picture into an image of `size`.
double playMs(const gb::Picture& picture, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        image.fill(Qt::white);
        QElapsedTimer clock;
        clock.start();
        QPainter p(&image);
        const QRectF whole(QPointF(0, 0), QSizeF(size));
        picture.draw(p, whole, whole);
        p.end();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The outside test files beside the source tree (../shared/corpora).
QString defaultCorpora() {
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../shared/corpora"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : defaultCorpora();
    QStringList files;
    for (const QString& folder : {QStringLiteral("/wmf"), QStringLiteral("/emf")}) {
        QDirIterator it(root + folder, {"*.wmf", "*.emf"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    if (files.isEmpty()) {
        std::printf("# no metafiles under %s\n", qPrintable(root));
        return 1;
    }
    std::vector<double> natural, preview, parse, ordinary;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        QElapsedTimer clock;
        clock.start();
        const gb::Expected<gb::PicturePtr> picture = gb::decodeMetafile(bytes);
        const double parseMs = double(clock.nsecsElapsed()) / 1e6;
        if (!picture) {
            std::printf("# %s: refused (%s)\n", qPrintable(QDir(root).relativeFilePath(path)), qPrintable(picture.reason()));
            continue;
        }
        const QSize size = (*picture)->pixelSize();
        const double n = playMs(**picture, size);
        const double s = playMs(**picture, QSize(49, 45));
        natural.push_back(n);
        preview.push_back(s);
        parse.push_back(parseMs);
        if (!path.contains(QLatin1String("hostile")) && !path.contains(QLatin1String("corrupted")))
            ordinary.push_back(n);
        std::printf("# %s: %dx%d, parse %.2f ms, natural %.2f ms, preview %.2f ms\n",
                    qPrintable(QDir(root).relativeFilePath(path)), size.width(), size.height(), parseMs, n, s);
    }
    const double mn = median(natural), mp = median(preview), mparse = median(parse);
    std::printf("# %zu files played; slowest at natural size %.2f ms\n", natural.size(),
                natural.empty() ? 0.0 : *std::max_element(natural.begin(), natural.end()));
    std::printf("figure metafile_play_natural_ms: %.2f ms | goal: %.0f ms | ratio %.3f\n", mn, kGoalMs, mn / kGoalMs);
    const double mo = median(ordinary);
    std::printf("figure metafile_play_natural_ordinary_ms: %.2f ms | goal: %.0f ms | ratio %.3f\n", mo, kGoalMs,
                mo / kGoalMs);
    std::printf("figure metafile_play_preview_ms: %.2f ms | goal: %.0f ms | ratio %.3f\n", mp, kGoalMs, mp / kGoalMs);
    std::printf("figure metafile_parse_ms: %.2f ms | goal: %.0f ms | ratio %.3f\n", mparse, kGoalMs, mparse / kGoalMs);
    return 0;
}
