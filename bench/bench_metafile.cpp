// Metafile playback speed: every WMF and EMF of the outside test files,
// played at its natural size and at the preview's size. The picture is
// parsed once; each play runs all its records again, as a repaint does.
// Then metafiles whose headers declare metres (one of them a scanned poster,
// a 4000 x 3000 bitmap stretched over the frame): what a view of 300 x 220
// pixels costs at natural size, and what glimmerbox-picture needs to write
// one whole.
#include "platform/pictures/metafile.h"

#include "bench_common.h"
#include "../tests/platform/pictures/huge_metafile_fixtures.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Resident memory figures of this process from /proc/self/status, in MB.
double statusMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024;
    return 0;
}

// Starts the peak resident size afresh (Linux: "5" into clear_refs), after
// handing freed memory back, so what drawing allocates shows in the peak.
void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

constexpr QSize kView(300, 220);
// The tool writes 180 million pixels a run; three runs give a median.
constexpr int kToolRuns = 3;

// Where the view is scrolled to on the huge pictures: each kind of record
// (the photo-sized bitmaps upright and turned over), the corners and a
// stretch of empty ground.
std::vector<QPoint> viewPositions() {
    using namespace gb::test::huge;
    auto around = [](QPoint p) { return p - QPoint(kView.width() / 2, kView.height() / 2); };
    return {QPoint(0, 0),
            around(kRedBox.topLeft()),
            around(kClipHole.topLeft()),
            around(QPoint(kEllipseBox.left(), kEllipseBox.center().y())),
            around(kHatchBox.center()),
            around(kPatternBox.center()),
            around(kBitmapBox.center()),
            around(kTextOrigin + QPoint(300, -150)),
            around(kPhotoBox.center()),
            around(kFlippedPhotoBox.center()),
            QPoint(6000, 5000),
            QPoint(kWidth - kView.width(), kHeight - kView.height())};
}

struct ViewFigures {
    double ms = 0;     // median over positions of the median paint time
    double peakMb = 0; // highest resident size above the start, over all paints
};

// Paints the view at each position, as a scrolled ImageBox at natural size
// does: the whole picture as target, only the view exposed.
ViewFigures paintViews(const gb::Picture& picture) {
    const QSize natural = picture.pixelSize();
    QImage view(kView, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> medians;
    resetPeak();
    const double before = statusMb("VmRSS");
    for (const QPoint& at : viewPositions()) {
        medians.push_back(gbbench::medianMs(kRuns, [&] {
            view.fill(Qt::white);
            QPainter p(&view);
            picture.draw(p, QRectF(QPointF(-at), QSizeF(natural)), QRectF(QPointF(0, 0), QSizeF(kView)));
        }));
        std::printf("#   view at %d,%d: %.3f ms\n", at.x(), at.y(), medians.back());
    }
    return {median(medians), statusMb("VmHWM") - before};
}

struct ToolRun {
    bool ok = false;
    double ms = 0;
    double peakMb = 0;
};

// Runs glimmerbox-picture from the build tree on `file` at natural size and
// reads its peak resident size from the kernel's account of the child.
ToolRun runPictureTool(const QString& file, const QString& out) {
    const QByteArray tool =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../glimmerbox-picture"));
    const QByteArray in = QFile::encodeName(file), png = QFile::encodeName(out);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        execl(tool.constData(), tool.constData(), in.constData(), png.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    ToolRun run;
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMb = double(usage.ru_maxrss) / 1024;
    return run;
}

// The view and tool figures on the metafiles that declare metres.
void hugeFigures() {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"wmf", gb::test::huge::hugeWmf()},
                 {"emf", gb::test::huge::hugeEmf()},
                 {"scan_emf", gb::test::huge::hugeScanEmf(4000, 3000)}};
    // What one whole raster of the natural size would take.
    const double wholeMb = double(gb::test::huge::kWidth) * gb::test::huge::kHeight * 4 / (1024 * 1024);
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const gb::Expected<gb::PicturePtr> picture = gb::decodeMetafile(c.bytes);
        if (!picture) {
            std::printf("# huge %s: refused (%s)\n", c.name, qPrintable(picture.reason()));
            continue;
        }
        const QSize natural = (*picture)->pixelSize();
        std::printf("# huge %s: %dx%d, view %dx%d at %zu positions\n", c.name, natural.width(), natural.height(),
                    kView.width(), kView.height(), viewPositions().size());
        const ViewFigures view = paintViews(**picture);
        const std::string name = std::string("metafile_huge_") + c.name;
        gbbench::figure((name + "_view_ms").c_str(), view.ms, "ms", "goal", 16.0);
        gbbench::figure((name + "_view_peak_mb").c_str(), view.peakMb, "MB", "whole raster", wholeMb);

        const QString file = dir.filePath(QStringLiteral("huge.") + QLatin1String(c.name));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(c.bytes) != c.bytes.size())
            continue;
        f.close();
        std::vector<double> toolMs, toolMb;
        for (int i = 0; i < kToolRuns; ++i) {
            const ToolRun run = runPictureTool(file, dir.filePath(QStringLiteral("huge.png")));
            if (!run.ok)
                break;
            toolMs.push_back(run.ms);
            toolMb.push_back(run.peakMb);
        }
        if (toolMs.size() != std::size_t(kToolRuns)) {
            std::printf("# glimmerbox-picture failed on the huge %s\n", c.name);
            continue;
        }
        gbbench::figure((name + "_tool_peak_mb").c_str(), median(toolMb), "MB", "whole raster", wholeMb);
        gbbench::figure((name + "_tool_ms").c_str(), median(toolMs), "ms", "goal", 10000.0);
    }
}

// The outside test files beside the source tree (../shared/corpora).
QString defaultCorpora() {
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../shared/corpora"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    hugeFigures();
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
