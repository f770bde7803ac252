// Start-up, measured three ways:
// - whole processes: from launching the program to its main window's first
//   paint, and its resident memory then, against a bare Qt Widgets program
//   that shows a window with the same widget tree (the tree of our window,
//   written down in stock Qt classes, see startup_tree.h);
// - in process: building and painting the main window against a bare window
//   with as many widgets;
// - a start refusing a 100 MB setting line against a good start.
#include "bench_common.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "startup_tree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

struct Launch {
    double ms = 0;  // launch to the "first-paint" line
    long rssKb = 0; // resident memory at first paint
};

// Starts `argv` with `env` added and waits for its "first-paint <kB>" line.
Launch launchUntilPainted(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp, args;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& a : argvCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        qFatal("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        qFatal("cannot start %s", args[0]);
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    const auto t1 = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    long kb = 0;
    if (std::sscanf(line.c_str(), "first-paint %ld", &kb) != 1)
        qFatal("%s did not report its first paint (got \"%s\")", args[0], line.c_str());
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), kb};
}

template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

    // Whole processes. The tree the bare program builds is our main window's.
    {
        auto form = gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load();
        QFile tree(prefix.filePath(QStringLiteral("tree.json")));
        if (!form || !tree.open(QIODevice::WriteOnly))
            qFatal("cannot write the widget tree");
        tree.write(QJsonDocument(gbbench::describeWindow(form.get())).toJson(QJsonDocument::Compact));
    }
    const std::string runtime = prefix.filePath(QStringLiteral("run")).toStdString();
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all); // as a runtime folder must be
    const std::vector<std::string> env = {"GLIMMERBOX_FIRST_PAINT_PROBE=1", "XDG_RUNTIME_DIR=" + runtime};
    const std::vector<std::string> program = {GB_PROGRAM};
    const std::vector<std::string> bareProgram = {GB_BARE_PROGRAM,
                                                  prefix.filePath(QStringLiteral("tree.json")).toStdString()};
    std::vector<Launch> oursRuns, bareRuns;
    launchUntilPainted(program, env); // the first start also fills the file cache
    launchUntilPainted(bareProgram, env);
    for (int run = 0; run < 11; ++run) {
        oursRuns.push_back(launchUntilPainted(program, env));
        bareRuns.push_back(launchUntilPainted(bareProgram, env));
    }
    const auto ms = [](const std::vector<Launch>& runs) {
        std::vector<double> v;
        for (const Launch& l : runs)
            v.push_back(l.ms);
        return median(v);
    };
    const auto kb = [](const std::vector<Launch>& runs) {
        std::vector<long> v;
        for (const Launch& l : runs)
            v.push_back(l.rssKb);
        return median(v);
    };
    gbbench::figure("process_launch_to_first_paint", ms(oursRuns), "ms", "bare_qt_program_same_widget_tree",
                    ms(bareRuns));
    gbbench::figure("process_resident_at_first_paint", double(kb(oursRuns)), "kB",
                    "bare_qt_program_same_widget_tree", double(kb(bareRuns)));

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
