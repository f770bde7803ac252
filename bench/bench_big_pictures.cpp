// Very large pictures in the running program: the memory a picture costs
// when it is shown in the preview, a full-size view and the full-screen
// window at once, against the size of its pixels; and the longest time the
// window does not answer while the picture opens in the view and in the
// full-screen window, against the 50 ms a person does not notice.
#include "bench_common.h"
#include "browse/full_screen.h"
#include "browse/picture_request.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

namespace {

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void put16(QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
void put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Writes a BMP of `bits` 8 or 24 with a pattern of bands, row by row.
void writeBmp(const QString& path, int w, int h, int bits) {
    const quint32 stride = quint32(((qint64(w) * bits + 31) / 32) * 4);
    const quint32 paletteBytes = bits == 8 ? 1024 : 0;
    const quint32 offset = 14 + 40 + paletteBytes;
    QByteArray head;
    head.append("BM");
    put32(head, offset + stride * quint32(h));
    put32(head, 0);
    put32(head, offset);
    put32(head, 40);
    put32(head, quint32(w));
    put32(head, quint32(h));
    put16(head, 1);
    put16(head, quint16(bits));
    put32(head, 0);
    put32(head, stride * quint32(h));
    put32(head, 2835);
    put32(head, 2835);
    put32(head, bits == 8 ? 256 : 0);
    put32(head, 0);
    for (quint32 i = 0; i < paletteBytes / 4; ++i)
        put32(head, (i * 0x010305u) & 0xFFFFFFu);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size())
        qFatal("cannot write %s", qPrintable(path));
    QByteArray row(stride, '\0');
    for (int y = 0; y < h; ++y) {
        for (quint32 x = 0; x < stride; ++x)
            row[x] = char((x / 64 + y / 64) & 0xFF);
        f.write(row);
    }
}

// One turn of the event loop as the program's own loop makes it, deleting
// what was let go with deleteLater (processEvents alone leaves that to exec).
void turn(int maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `done`, noting the longest gap between the
// ticks of a 2 ms timer: how long the window at most did not answer.
double longestStallMs(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (!done())
        turn(5);
    // The paints that follow the picture's arrival count too.
    const qint64 settle = clock.nsecsElapsed() + 300'000'000;
    while (clock.nsecsElapsed() < settle)
        turn(5);
    return longest / 1e6;
}

struct Opened {
    double stallMs;
    double residentAboveIdleMb;
};

// Selects `name` in the picture list, opens it in the view, then in the
// full-screen window, and waits for everything to be painted.
Opened openEverywhere(gb::Form1& form, const QString& name, double idleMb) {
    form.File1->Refresh();
    const int row = form.File1->indexOf(name);
    if (row < 0)
        qFatal("%s is not listed", qPrintable(name));
    Opened out{};
    out.stallMs = longestStallMs([&, step = 0]() mutable {
        if (step == 0) {
            form.File1->setListIndex(row);
            emit form.File1->DblClick();
            step = 1;
            return false;
        }
        if (step == 1 && !gb::PictureRequest::anyBusy()) {
            emit form.SSCommand18->Click();
            step = 2;
            return false;
        }
        return step == 2 && !gb::PictureRequest::anyBusy();
    });
    gb::Form6* full = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f6 = qobject_cast<gb::Form6*>(w); f6 && f6->isVisible())
            full = f6;
    const gb::PicturePtr shown = form.Image3->Picture();
    if (!full || !shown || full->full->Picture() != shown || form.Image2->Picture() != shown ||
        shown->pixelSize().width() < 12000)
        qFatal("%s is not open in the preview, the view and the full-screen window", qPrintable(name));
    out.residentAboveIdleMb = residentMb() - idleMb;
    return out;
}

void closeEverything(gb::Form1& form) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f6 = qobject_cast<gb::Form6*>(w))
            emit f6->Unload();
    emit form.SSCommand8->Click();
    form.File1->setListIndex(-1);
    form.File1->setListIndex(form.File1->indexOf(QStringLiteral("SMALL.BMP")));
    emit form.File1->DblClick();
    longestStallMs([] { return !gb::PictureRequest::anyBusy(); });
}

double peakResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Forgets the peak so far: the next peak figure covers only what follows.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Holds the down arrow through the list: one selection every `everyMs`,
// then waits for the last picture. Gives the peak memory above `idleMb`.
double arrowThrough(gb::Form1& form, const QStringList& names, int everyMs, double idleMb) {
    resetPeak();
    for (const QString& name : names) {
        form.File1->setListIndex(form.File1->indexOf(name));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < everyMs)
            turn(2);
        if (qEnvironmentVariableIsSet("GB_BENCH_TRACE"))
            std::fprintf(stderr, "%s rss %.1f peak %.1f\n", qPrintable(name), residentMb(), peakResidentMb());
    }
    longestStallMs([] { return !gb::PictureRequest::anyBusy(); });
    return peakResidentMb() - idleMb;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gb::applyClassicLook(app);
    QTemporaryDir prefix;
    qputenv("GLIMMERBOX_PREFIX", prefix.path().toLocal8Bit());
    const gb::DriveMap drives = gb::DriveMap::system();
    drives.ensureCreated();
    gb::Files(drives).writeLine(QStringLiteral("c:\\windir.cfg"), QStringLiteral("C:\\WINDOWS\\"));
    const std::filesystem::path pics = *drives.toHost(QStringLiteral("C:\\")) / "PICS";
    std::filesystem::create_directories(pics);
    const QString folder = QString::fromStdString(pics.string());
    writeBmp(folder + QStringLiteral("/SMALL.BMP"), 64, 48, 24);
    writeBmp(folder + QStringLiteral("/IDX16K.BMP"), 16000, 16000, 8);
    writeBmp(folder + QStringLiteral("/RGB12K.BMP"), 12000, 9000, 24);
    QStringList run;
    for (int i = 0; i < 16; ++i) {
        run << QStringLiteral("RUN%1.BMP").arg(i, 2, 10, QLatin1Char('0'));
        writeBmp(folder + QLatin1Char('/') + run.last(), 4000, 3000, 24);
    }

    auto form = gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load();
    form->show();
    form->Dir1->setPath(QStringLiteral("C:\\PICS"));
    // Everything a first open sets up (threads, fonts, the view's layout) is
    // in place before the idle figure is taken.
    closeEverything(*form);
    closeEverything(*form);
    const double idle = residentMb();

    const Opened indexed = openEverywhere(*form, QStringLiteral("IDX16K.BMP"), idle);
    closeEverything(*form);
    const double idle2 = residentMb();
    const Opened rgb = openEverywhere(*form, QStringLiteral("RGB12K.BMP"), idle2);
    closeEverything(*form);

    closeEverything(*form);
    const double idle3 = residentMb();
    const double arrowPeak = arrowThrough(*form, run, 40, idle3);
    form->File1->setListIndex(-1);

    const double indexedPixelsMb = 16000.0 * 16000.0 / (1024 * 1024);
    const double rgbPixelsMb = 12000.0 * 9000.0 * 4 / (1024 * 1024);
    gbbench::figure("memory_16000x16000_8bit_preview_view_fullscreen", indexed.residentAboveIdleMb, "MB",
                    "indexed_pixels", indexedPixelsMb);
    gbbench::figure("memory_12000x9000_24bit_preview_view_fullscreen", rgb.residentAboveIdleMb, "MB",
                    "32bit_pixels", rgbPixelsMb);
    gbbench::figure("peak_memory_arrowing_16_pictures_4000x3000_24bit", arrowPeak, "MB", "one_picture_32bit",
                    4000.0 * 3000 * 4 / (1024 * 1024));
    gbbench::figure("longest_stall_16000x16000_8bit_open_view_fullscreen", indexed.stallMs, "ms",
                    "unnoticed", 50);
    gbbench::figure("longest_stall_12000x9000_24bit_open_view_fullscreen", rgb.stallMs, "ms", "unnoticed",
                    50);
    return 0;
}
