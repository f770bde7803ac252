// glimmerbox-shots <name> <out.png>: renders a window or page of the program
// on the offscreen platform, with sample content made on the spot.
#include "platform/drives.h"
#include "platform/files.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>

namespace {

// Sample files in a throw-away drive C.
void makeSamples(const QString& driveC) {
    QDir().mkpath(driveC + QStringLiteral("/PICTURES"));
    QDir().mkpath(driveC + QStringLiteral("/WINDOWS"));
    QImage img(320, 240, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 320, 240);
    g.setColorAt(0, QColor(30, 60, 160));
    g.setColorAt(1, QColor(240, 200, 80));
    p.fillRect(img.rect(), g);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(160, 120), 60, 60);
    p.end();
    for (const char* name : {"SUNRISE.BMP", "clouds.bmp", "Harbour.bmp"})
        img.save(driveC + QStringLiteral("/PICTURES/") + QLatin1String(name), "BMP");
    img.scaled(320, 400).save(driveC + QStringLiteral("/WINDOWS/logow.sys"), "BMP");
}

void usage() {
    std::fprintf(stderr,
                 "usage: glimmerbox-shots <main|image|music|sound|video|cd|about> <out.png>\n");
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gb::applyClassicLook(app);
    if (argc != 3) {
        usage();
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    QTemporaryDir prefix;
    qputenv("GLIMMERBOX_PREFIX", prefix.path().toLocal8Bit());
    const gb::DriveMap drives = gb::DriveMap::system();
    if (!drives.ensureCreated()) {
        std::fprintf(stderr, "cannot create a drive prefix\n");
        return 1;
    }
    const QString driveC = prefix.path() + QStringLiteral("/drive_c");
    makeSamples(driveC);
    gb::Files(drives).writeLine(QStringLiteral("c:\\windir.cfg"), QStringLiteral("C:\\WINDOWS\\"));
    QDir::setCurrent(driveC + QStringLiteral("/PICTURES"));

    std::unique_ptr<gb::Form1> form =
        gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load();
    if (!form)
        return 1;
    QWidget* target = form.get();
    const std::map<QString, int> pages = {
        {QStringLiteral("main"), 0},  {QStringLiteral("image"), 0}, {QStringLiteral("music"), 1},
        {QStringLiteral("sound"), 2}, {QStringLiteral("video"), 3}, {QStringLiteral("cd"), 4},
        {QStringLiteral("about"), 5}};
    const auto page = pages.find(name);
    if (page == pages.end()) {
        usage();
        return 2;
    }
    form->SSTab1->setTab(page->second);
    QTest::qWait(50);
    const QImage shot = target->grab().toImage();
    if (!shot.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
