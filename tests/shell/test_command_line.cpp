// The command line, glimmerbox [OPTION] [FILE...]: options, the end of
// options, files made absolute with every byte of their names; and the
// program itself answering it (help and version without a display, exit
// statuses, a second start handing its files to the first and ending).
#include "platform/host_names.h"
#include "platform/single_instance.h"
#include "shell/command_line.h"
#include "support/test_env.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace fs = std::filesystem;
using Action = gb::CommandLine::Action;

namespace {

// Decodes raw name bytes with the program's own host-name decoding; parse expects encodeHostName
// to give these bytes back unchanged.
QString host(const QByteArray& bytes) {
    return gb::decodeHostName(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The current folder the table's relative names are taken from: not UTF-8
// itself, to show that its bytes are kept too.
const QByteArray kCurrent = "/home/u/d\xE9j\xE0";

struct Run {
    // Stays -1 when the program timed out or did not exit normally, so no expected status can
    // match it.
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the built program with `args` and the given extra environment,
// waiting for it to end.
Run runProgram(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GB_PROGRAM), args);
    Run r;
    // The wait lasts at most a minute. On timeout the process is killed and reaped, and the
    // default Run, with empty output, is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1 rather than as whatever exitCode() holds.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

// parse and toolkitOptionsSetAside check the pure functions. programAnswersItsOptions and
// secondStartHandsOverAndEnds start the built program through QProcess.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // What each command line does: options anywhere before "--" (the first
    // decides), "--" making the rest files, relative names joined to the
    // current folder and absolute ones kept, byte for byte either way.
    void parse_data() {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<bool>("currentReadable");
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<int>("exitCode");
        // What parse prints only has to contain this text, and an empty value demands that nothing
        // at all be printed.
        QTest::addColumn<QByteArray>("output");
        using L = QList<QByteArray>;
        const QByteArray usage = "Usage: glimmerbox [OPTION] [FILE...]\n";
        const QByteArray version = "Glimmerbox 2.01\n";
        // No arguments means run with no files and status 0.
        QTest::newRow("nothing") << L{} << true << int(Action::Run) << L{} << 0 << QByteArray();
        QTest::newRow("relative and absolute files")
            << L{"cat.bmp", "sub/song.mid", "/tmp/x.wav"} << true << int(Action::Run)
            << L{kCurrent + "/cat.bmp", kCurrent + "/sub/song.mid", "/tmp/x.wav"} << 0
            << QByteArray();
        // Bytes that are not valid UTF-8 come through unchanged, both in the given names and in
        // the current folder.
        QTest::newRow("names that are not UTF-8")
            << L{"caf\xE9.bmp", "/m\xC3/\xFF.mid"} << true << int(Action::Run)
            << L{kCurrent + "/caf\xE9.bmp", "/m\xC3/\xFF.mid"} << 0 << QByteArray();
        // "./a//b/./" loses its "." parts and its doubled and trailing slashes, giving kCurrent +
        // "/a/b". An absolute name is kept as given, ".." included.
        QTest::newRow("dots and double slashes dropped, .. kept")
            << L{"./a//b/./", "/x/../y"} << true << int(Action::Run)
            << L{kCurrent + "/a/b", "/x/../y"} << 0 << QByteArray();
        // Only the first "--" ends the options: the second one, like "--help" after it, becomes a
        // file name.
        QTest::newRow("-- makes the rest files")
            << L{"a.bmp", "--", "-x.bmp", "--help", "--"} << true << int(Action::Run)
            << L{kCurrent + "/a.bmp", kCurrent + "/-x.bmp", kCurrent + "/--help", kCurrent + "/--"}
            << 0 << QByteArray();
        // A lone dash is a file name, not an option.
        QTest::newRow("a lone dash is a file")
            << L{"-"} << true << int(Action::Run) << L{kCurrent + "/-"} << 0 << QByteArray();
        QTest::newRow("--help") << L{"--help"} << true << int(Action::Help) << L{} << 0 << usage;
        // -h wins although files came before it: the files are dropped and the program shows help
        // instead of running.
        QTest::newRow("-h among files")
            << L{"a.bmp", "-h", "b.bmp"} << true << int(Action::Help) << L{} << 0 << usage;
        QTest::newRow("--version")
            << L{"--version"} << true << int(Action::Version) << L{} << 0 << version;
        // The first option decides, so the --bogus after -v is never reported.
        QTest::newRow("-v, then an unknown option")
            << L{"-v", "--bogus"} << true << int(Action::Version) << L{} << 0 << version;
        // Here --bogus comes first, so the later --help does not apply: the status is 2, and the
        // usage follows the message.
        QTest::newRow("unknown option")
            << L{"a.bmp", "--bogus", "--help"} << true << int(Action::Refused) << L{} << 2
            << QByteArray("glimmerbox: unknown option '--bogus'\n" + usage);
        // -hv is one unknown option, not -h followed by -v.
        QTest::newRow("options do not combine") << L{"-hv"} << true << int(Action::Refused) << L{}
                                                << 2 << QByteArray("unknown option '-hv'");
        QTest::newRow("unknown option echoed byte for byte")
            << L{"--\xE9"} << true << int(Action::Refused) << L{} << 2
            << QByteArray("unknown option '--\xE9'");
        // An empty argument is refused with status 2.
        QTest::newRow("an empty name")
            << L{""} << true << int(Action::Refused) << L{} << 2 << QByteArray("empty file name");
        // Only the relative name needs the current folder, yet the whole line is refused with
        // status 1, and the message quotes the failure text from current.
        QTest::newRow("relative name, current folder gone")
            << L{"/abs.bmp", "rel.bmp"} << false << int(Action::Refused) << L{} << 1
            << QByteArray("glimmerbox: 'rel.bmp' cannot be opened. The current folder cannot be "
                          "read: No such file or directory.\n");
        QTest::newRow("absolute names need no current folder")
            << L{"/abs.bmp"} << false << int(Action::Run) << L{"/abs.bmp"} << 0 << QByteArray();
    }
    void parse() {
        QFETCH(QList<QByteArray>, args);
        QFETCH(bool, currentReadable);
        QFETCH(int, action);
        QFETCH(QList<QByteArray>, files);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        std::vector<std::string> bytes;
        for (const QByteArray& a : args)
            bytes.push_back(a.toStdString());
        // current is what parseCommandLine gets as the working folder: the decoded kCurrent, or a
        // failure whose text ends up in the refusal message.
        const gb::Expected<QString> current =
            currentReadable ? gb::Expected<QString>(host(kCurrent))
                            : gb::Expected<QString>::failure(QStringLiteral(
                                  "The current folder cannot be read: No such file or directory"));

        // It takes the raw argument bytes without argv[0], plus the folder result, and returns
        // what would be printed in line.output.
        const gb::CommandLine line = gb::parseCommandLine(bytes, current);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.exitCode, exitCode);
        QList<QByteArray> got;
        // Files come back as QStrings, and encoding them again gives the bytes that the table
        // lists.
        for (const QString& f : line.files)
            got << QByteArray::fromStdString(gb::encodeHostName(f));
        QCOMPARE(got, files);
        const QByteArray printed = QByteArray::fromStdString(line.output);
        if (output.isEmpty())
            QVERIFY(printed.isEmpty());
        else
            QVERIFY2(printed.contains(output), printed.constData());
    }

    // The toolkit's own options are set aside (with their values) before
    // the command line is read without a display; ours and the files stay.
    void toolkitOptionsSetAside_data() {
        using L = QStringList;
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("style with its value") << L{"-style", "fusion", "--help"} << L{"--help"};
        QTest::newRow("value after =") << L{"-platform=offscreen", "a.bmp"} << L{"a.bmp"};
        // The two-dash form is set aside like the one-dash form, and so is its value.
        QTest::newRow("two dashes") << L{"--platform", "offscreen", "-v"} << L{"-v"};
        QTest::newRow("options without a value") << L{"-reverse", "-sync", "b.mid"} << L{"b.mid"};
        // Nothing after "--" is set aside, the "--" included.
        QTest::newRow("after --, all kept") << L{"--", "-style", "fusion"} << L{"--", "-style", "fusion"};
        // Options the toolkit does not know are kept, so that parseCommandLine can accept or
        // refuse them.
        QTest::newRow("ours and unknown ones kept") << L{"-x", "--help", "-"} << L{"-x", "--help", "-"};
        // A value-taking option with nothing after it is still dropped.
        QTest::newRow("a value-taking option last") << L{"c.wav", "-style"} << L{"c.wav"};
    }
    void toolkitOptionsSetAside() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, kept);
        std::vector<std::string> bytes;
        for (const QString& a : args)
            bytes.push_back(a.toStdString());
        std::vector<std::string> expected;
        for (const QString& k : kept)
            expected.push_back(k.toStdString());
        // Works on the raw strings, with no display involved.
        QCOMPARE(gb::withoutToolkitOptions(bytes), expected);
    }

    // Help and the version are printed and exit 0 with no display to show a
    // window on; an unknown option exits 2 with the usage on standard error.
    // None of them creates the prefix.
    void programAnswersItsOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("--help") << QStringList{"--help"} << false << 0
                                << QByteArray("Usage: glimmerbox [OPTION] [FILE...]\n")
                                << QByteArray();
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << QByteArray("Glimmerbox 2.01\n")
                            << QByteArray();
        QTest::newRow("after the toolkit's own options")
            << QStringList{"-style", "fusion", "--version"} << true << 0
            << QByteArray("Glimmerbox 2.01\n") << QByteArray();
        QTest::newRow("unknown option, no display")
            << QStringList{"--bogus", "a.bmp"} << false << 2 << QByteArray()
            << QByteArray("glimmerbox: unknown option '--bogus'\n"
                          "Usage: glimmerbox [OPTION] [FILE...]\n");
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "a.bmp"} << true << 2 << QByteArray()
            << QByteArray("glimmerbox: unknown option '--bogus'\n"
                          "Usage: glimmerbox [OPTION] [FILE...]\n");
    }
    void programAnswersItsOptions() {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // A fresh temporary root: the prefix path inside it does not exist yet, so its existence
        // afterwards would show that the program created it.
        QTemporaryDir root;
        const QString prefix = root.filePath(QStringLiteral("prefix"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GLIMMERBOX_PREFIX"), prefix);
        // The runtime folder points into the temporary root too, so whatever the program puts
        // there stays inside it.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
        if (!display) {
            // A platform that cannot start here: anything that needed it
            // would fail.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            // With both display variables removed, xcb has no server to connect to.
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        const Run r = runProgram(args, env);
        QCOMPARE(r.exitCode, exitCode);
        // Output is checked by its start, so further text after the expected lines still passes.
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), r.out.constData());
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), r.err.constData());
        QVERIFY(!QFileInfo::exists(prefix));
    }

    // While Glimmerbox runs, another start (with files, or without to bring
    // the window up) hands over to it and ends with status 0 instead of
    // opening a second window.
    void secondStartHandsOverAndEnds() {
        // The prefix gets windir.cfg, as the window tests do, and a file that the second start can
        // hand over.
        gbtest::TempPrefix prefix;
        prefix.writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        prefix.writeC(QStringLiteral("PICS/CAT.BMP"), "BM");
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // This process must compute the same handover point as its children, so its own
        // XDG_RUNTIME_DIR is switched too, and the guard restores it on any return.
        const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            // An empty previous value is treated as no variable at all.
            if (previousRuntime.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", previousRuntime);
        });
        // The point's name depends on the prefix, and the first instance counts as ready once that
        // point exists.
        const QString point = gb::handoverPointName(prefix.prefix());

        QProcess first;
        first.setProcessEnvironment(env);
        // Working inside drive C makes the relative name PICS/CAT.BMP refer to the file written
        // above.
        first.setWorkingDirectory(QString::fromStdString(prefix.driveC().string()));
        first.start(QStringLiteral(GB_PROGRAM), {});
        QVERIFY(first.waitForStarted());
        // Waits for the handover point or for the first instance to end. The next check tells
        // which happened, showing its standard error if it ended.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(point) || first.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());

        for (const QStringList& args :
             {QStringList{QStringLiteral("PICS/CAT.BMP")}, QStringList{}}) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.setWorkingDirectory(first.workingDirectory());
            second.start(QStringLiteral(GB_PROGRAM), args);
            // The first one serves the handover from its event loop.
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
            // The first instance must still be running after each handover.
            QVERIFY(first.state() == QProcess::Running);
        }
        // It is killed and reaped so that no copy outlives the test.
        first.kill();
        first.waitForFinished();
    }
};

// QTEST_MAIN provides an application and the event loop that the QTRY waits run.
QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
