// glimmerbox-shots <name> <out.png>: renders a window or page of the program
// on the offscreen platform, with sample content made on the spot.
#include "browse/picture_request.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>

namespace {

// Sample files in a throw-away drive C.
void makeSamples(const QString& driveC) {
    // Both folders are made first because saving an image does not create missing directories.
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
    // One picture is saved under three names that differ in letter case, all in BMP format.
    for (const char* name : {"SUNRISE.BMP", "clouds.bmp", "Harbour.bmp"})
        img.save(driveC + QStringLiteral("/PICTURES/") + QLatin1String(name), "BMP");
    // The logo keeps its .sys name but is written as a BMP, stretched from 320 x 240 to 320 x 400.
    img.scaled(320, 400).save(driveC + QStringLiteral("/WINDOWS/logow.sys"), "BMP");
}

// The full-size views and the full-screen window, showing a landscape of
// 640 x 480 pixels opened from File1 as a user would.
QImage landscape() {
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky gradient runs from y 0 to 300; below 300 the last colour pads on, and the hills and
    // ground cover most of it.
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(40, 90, 190));
    sky.setColorAt(1, QColor(250, 200, 140));
    p.fillRect(img.rect(), sky);
    // With no pen, every later shape is filled without an outline, and each one paints over those
    // drawn before it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(470, 150), 55, 55);
    p.setBrush(QColor(60, 120, 60));
    QPainterPath hills;
    // The hill outline starts at y 330 on the left and ends at 280 on the right; it closes back to
    // the start when filled.
    hills.moveTo(0, 330);
    hills.cubicTo(160, 230, 300, 380, 640, 280);
    hills.lineTo(640, 480);
    hills.lineTo(0, 480);
    p.drawPath(hills);
    p.setBrush(QColor(30, 80, 40));
    p.drawRect(0, 400, 640, 80);
    p.setBrush(QColor(170, 60, 40));
    p.drawRect(150, 300, 90, 70);
    p.setBrush(QColor(90, 40, 30));
    // The roof's apex at x 195 is centred over the 150 to 240 house body, and its eaves overhang
    // by 10 pixels on each side.
    p.drawPolygon(QPolygonF({QPointF(140, 300), QPointF(195, 255), QPointF(250, 300)}));
    p.setBrush(QColor(250, 240, 180));
    p.drawRect(170, 320, 20, 20);
    p.drawRect(205, 320, 20, 20);
    return img;
}

int fullViewShot(gb::Form1& form, const QString& name, const QString& driveC, const QString& out) {
    landscape().save(driveC + QStringLiteral("/PICTURES/LANDSCAP.BMP"), "BMP");
    form.File1->Refresh();
    // The file is saved in upper case but looked up in lower case; a negative row means it is not
    // listed, and the tool exits with 1.
    const int row = form.File1->indexOf(QStringLiteral("landscap.bmp"));
    if (row < 0)
        return 1;
    // Option2 is set before the picture opens, so only "fullview-low" gets that setting.
    if (name == QStringLiteral("fullview-low"))
        form.Option2->setValue(true);
    form.show();
    form.File1->setListIndex(row);
    // Emitting the list's DblClick signal opens the picture the same way a user's double-click
    // would.
    emit form.File1->DblClick();
    // The view's picture is read in the background.
    if (!QTest::qWaitFor([] { return !gb::PictureRequest::anyBusy(); }, 30000))
        return 1;
    // Scrolled a little way in, as after a few arrow clicks.
    for (gb::ScrollBar* bar : {form.HScroll1, form.HScroll2})
        bar->setValue(-1800);
    for (gb::ScrollBar* bar : {form.VScroll1, form.VScroll2})
        bar->setValue(-3600);
    QWidget* target = &form;
    // The full-screen window on a screen of the common 1024 x 768.
    static const gb::FixedScreen screen(1024, 768);
    if (name == QStringLiteral("fullscreen")) {
        // It is installed before SSCommand18 is clicked, so it is in place when the full-screen
        // window opens.
        gb::Screen::install(&screen);
        form.SSCommand18->click();
        if (!QTest::qWaitFor([] { return !gb::PictureRequest::anyBusy(); }, 30000))
            return 1;
        target = nullptr;
        // If several visible windows are named Form6, the last one in the list is grabbed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Form6") && w->isVisible())
                target = w;
        if (!target)
            return 1;
    }
    // The short wait lets pending events such as repaints run before the grab.
    QTest::qWait(50);
    if (!target->grab().toImage().save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// The video window of a clip started on the "Video" page as a user does,
// stopped a second into it.
int videoWindowShot(gb::Form1& form, const QString& driveC, const QString& out) {
    QDir().mkpath(driveC + QStringLiteral("/VIDEOS"));
    QProcess ffmpeg;
    // ffmpeg writes a 3-second 320 x 240 Cinepak test pattern at 15 frames a second; -y overwrites
    // an old file and -nostdin keeps it from reading input.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=320x240:rate=15:duration=3", "-c:v", "cinepak",
                  driveC + QStringLiteral("/VIDEOS/TESTCARD.AVI")});
    // A start failure, a timeout after 60 seconds, a crash or a non-zero exit code all end the
    // tool with 1.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the sample clip\n");
        return 1;
    }
    form.show();
    form.SSTab1->setTab(3);
    // The list is pointed at the drive-letter path, not at the host path under driveC.
    form.File4->setPath(QStringLiteral("C:\\VIDEOS"));
    const int row = form.File4->indexOf(QStringLiteral("testcard.avi"));
    if (row < 0)
        return 1;
    form.File4->setListIndex(row);
    emit form.File4->DblClick();
    QTest::qWait(1000);
    form.SSCommand15->click();
    QTest::qWait(100);
    // The first visible VideoWindow is grabbed; if none is found, the tool exits with 1.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("VideoWindow") && w->isVisible()) {
            if (!w->grab().toImage().save(out, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
                return 1;
            }
            return 0;
        }
    }
    std::fprintf(stderr, "the video window did not open\n");
    return 1;
}

void usage() {
    std::fprintf(stderr,
                 "usage: glimmerbox-shots <main|image|music|sound|video|cd|about|fullview-high|"
                 "fullview-low|fullscreen|formathelp|help|videowindow> <out.png>\n");
}

} // namespace

int main(int argc, char* argv[]) {
    // The platform must be chosen before QApplication is built, and a value already set by the
    // caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gb::applyClassicLook(app);
    // Arguments are counted after QApplication is built, because it removes Qt's own options from
    // argc and argv.
    if (argc != 3) {
        usage();
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    // Taken before the current folder moves to the sample pictures.
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();

    // The temporary folder is deleted when main returns, so every run starts from fresh sample
    // files.
    QTemporaryDir prefix;
    qputenv("GLIMMERBOX_PREFIX", prefix.path().toLocal8Bit());
    const gb::DriveMap drives = gb::DriveMap::system();
    if (!drives.ensureCreated()) {
        std::fprintf(stderr, "cannot create a drive prefix\n");
        return 1;
    }
    const QString driveC = prefix.path() + QStringLiteral("/drive_c");
    makeSamples(driveC);
    // windir.cfg names C:\WINDOWS\, the folder where makeSamples put logow.sys.
    gb::Files(drives).writeLine(QStringLiteral("c:\\windir.cfg"), QStringLiteral("C:\\WINDOWS\\"));
    QDir::setCurrent(driveC + QStringLiteral("/PICTURES"));

    std::unique_ptr<gb::Form1> form =
        gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load();
    // If the form fails to load, the tool exits with 1 before any shot is taken.
    if (!form)
        return 1;
    // Any name starting with "full" goes to fullViewShot; names other than "fullscreen" grab the
    // main form there.
    if (name.startsWith(QStringLiteral("full")))
        return fullViewShot(*form, name, driveC, out);
    if (name == QLatin1String("videowindow"))
        return videoWindowShot(*form, driveC, out);
    QWidget* target = form.get();
    if (name == QLatin1String("logo")) {
        // The logo panel over the "Image" page, previewing the sample
        // shutdown logo. In the program a picture is opened first, which
        // enables the menu entry.
        form->Text1->setText(QStringLiteral("C:\\PICTURES\\SUNRISE.BMP"));
        // The entry is enabled by hand because no picture has been opened through the program.
        form->LCM->setEnabled(true);
        form->LCM->trigger();
        QTest::qWait(50);
        if (!target->grab().toImage().save(out, "PNG")) {
            // Errors in main print the path as given on the command line, not its absolute form.
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    // The File Format Help window and the help viewer, opened from the Help
    // menu as a user does.
    if (name == QLatin1String("formathelp") || name == QLatin1String("help")) {
        // ff opens the format help window and Contents opens the help viewer; each is then found
        // by its object name.
        QAction* entry = name == QLatin1String("formathelp") ? form->ff : form->Contents;
        entry->trigger();
        QTest::qWait(50);
        const QString wanted = name == QLatin1String("formathelp") ? QStringLiteral("Form11")
                                                                   : QStringLiteral("HelpViewer");
        QWidget* window = nullptr;
        // If several visible windows match, the last one in the list is grabbed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == wanted && w->isVisible())
                window = w;
        if (!window) {
            std::fprintf(stderr, "the %s window did not open\n", argv[1]);
            return 1;
        }
        if (!window->grab().toImage().save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    // "main" and "image" both show page 0, so their shots differ only by name.
    const std::map<QString, int> pages = {
        {QStringLiteral("main"), 0},  {QStringLiteral("image"), 0}, {QStringLiteral("music"), 1},
        {QStringLiteral("sound"), 2}, {QStringLiteral("video"), 3}, {QStringLiteral("cd"), 4},
        {QStringLiteral("about"), 5}};
    const auto page = pages.find(name);
    // An unknown name prints the usage and exits with 2, the same code as a wrong argument count.
    if (page == pages.end()) {
        usage();
        return 2;
    }
    form->SSTab1->setTab(page->second);
    QTest::qWait(50);
    // The whole main form is grabbed after its tab changes, with a short wait first so it can
    // repaint.
    const QImage shot = target->grab().toImage();
    if (!shot.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
