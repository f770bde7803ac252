// Start-up to the first painted main window, against a bare Qt window with a
// six-page tab widget and as many widgets.
#include "bench_common.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Waits until `w` has painted once; returns the milliseconds since `timer` started.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

double untilPainted(QWidget* w, const QElapsedTimer& timer) {
    FirstPaint spy;
    w->installEventFilter(&spy);
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&spy);
    return timer.nsecsElapsed() / 1e6;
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

    int widgets = 0;
    std::vector<double> ours, bare;
    for (int run = 0; run < 7; ++run) {
        {
            QElapsedTimer t;
            t.start();
            auto form = gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load();
            ours.push_back(untilPainted(form.get(), t));
            widgets = int(form->findChildren<QWidget*>().size());
        }
        {
            QElapsedTimer t;
            t.start();
            QWidget window;
            auto* tabs = new QTabWidget(&window);
            tabs->setGeometry(4, 4, 381, 309);
            const int perPage = widgets / 6;
            for (int p = 0; p < 6; ++p) {
                auto* page = new QWidget;
                for (int i = 0; i < perPage; ++i)
                    (new QWidget(page))->setGeometry(i % 20, i / 20, 10, 10);
                tabs->addTab(page, QStringLiteral("Page %1").arg(p));
            }
            window.resize(389, 367);
            window.show();
            bare.push_back(untilPainted(&window, t));
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    gbbench::figure("startup_first_paint", ours[ours.size() / 2], "ms", "bare_qt_window_same_widgets",
                    bare[bare.size() / 2]);
    std::printf("# main window has %d widgets\n", widgets);

    // A setting file of one 100 MB line (a damaged or hostile c:\windir.cfg)
    // is refused after one short read, against a start with a good one.
    class Answering : public gb::Dialogs {
    public:
        void messageBox(const QString&, const QString&) override { ++boxes; }
        QString inputBox(const QString&, const QString&, const QString& text) override { return text; }
        int boxes = 0;
    } answering;
    gb::Dialogs::install(&answering);
    const std::filesystem::path setting = *drives.toHost(QStringLiteral("c:\\windir.cfg"));
    const auto startWith = [&] {
        return gbbench::medianMs(5, [&] { gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load(); });
    };
    const double good = startWith();
    {
        QFile huge(QString::fromStdString(setting.string()));
        if (!huge.open(QIODevice::WriteOnly))
            qFatal("cannot write the setting file");
        const QByteArray chunk(1 << 20, 'C');
        for (int i = 0; i < 100; ++i)
            huge.write(chunk);
    }
    const double refused = startWith();
    gb::Dialogs::install(nullptr);
    if (answering.boxes < 5)
        qFatal("the 100 MB setting line was not refused");
    gbbench::figure("startup_refusing_100MB_setting_line", refused, "ms", "startup_good_setting", good);
    return 0;
}
