// The start-up sequence: the Windows-directory setting is checked, asked for
// once when it cannot be read, written, and read by the main window.
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QTest>

using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;

class TestStartup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<gb::Form1> start(ScriptedDialogs& dialogs) {
        return gb::Form5(gb::Files::system(), dialogs).Form_Load();
    }

private slots:
    // A first start asks once, pre-filled, writes the answer with CR LF and
    // does not ask again on the next start.
    void firstStartAsksOnceAndRemembers() {
        TempPrefix prefix;
        ScriptedDialogs dialogs;
        dialogs.answers << QStringLiteral("C:\\Windows\\");
        auto form = start(dialogs);
        QVERIFY(form);
        QCOMPARE(dialogs.count("input"), 1);
        QCOMPARE(dialogs.shown[0].title, QStringLiteral("Enter Your Windows Directory Path"));
        QCOMPARE(dialogs.shown[0].prompt,
                 QStringLiteral("Enter the full path to your Windows directory with a backslash "
                                "at the end.  For Example - C:\\WINDOWS\\"));
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("C:\\Windows\\"));
        QCOMPARE(prefix.readC("windir.cfg"), QByteArray("C:\\Windows\\\r\n"));
        QCOMPARE(prefix.readC("windir.cfg").size(), 13);
        QCOMPARE(form->WindowsDir, QStringLiteral("C:\\Windows\\"));
        QVERIFY(form->isVisible());
        form.reset();

        ScriptedDialogs second;
        auto again = start(second);
        QVERIFY(again);
        QCOMPARE(second.shown.size(), 0);
        QCOMPARE(again->WindowsDir, QStringLiteral("C:\\Windows\\"));
    }

    // Cancel gives an empty answer, stored as a bare CR LF; start-up goes on
    // with an empty WindowsDir.
    void cancelStoresAnEmptyLine() {
        TempPrefix prefix;
        ScriptedDialogs dialogs; // no answers queued: the box is cancelled
        auto form = start(dialogs);
        QVERIFY(form);
        QCOMPARE(dialogs.count("input"), 1);
        QCOMPARE(prefix.readC("windir.cfg"), QByteArray("\r\n"));
        QCOMPARE(form->WindowsDir, QString());
    }

    // What an existing setting file yields, and whether it is asked about.
    void existingSetting_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("windowsDir");
        QTest::addColumn<QByteArray>("afterwards");
        QTest::newRow("zero bytes is asked about and overwritten")
            << QByteArray() << true << QStringLiteral("D:\\WIN95\\") << QByteArray("D:\\WIN95\\\r\n");
        QTest::newRow("several lines keep the others")
            << QByteArray("C:\\WIN\\\r\nsecond\r\nthird\r\n") << false << QStringLiteral("C:\\WIN\\")
            << QByteArray("C:\\WIN\\\r\nsecond\r\nthird\r\n");
        QTest::newRow("commas quotes and leading blanks survive")
            << QByteArray("  \"C:\\a,b\\\",x\r\n") << false << QStringLiteral("  \"C:\\a,b\\\",x")
            << QByteArray("  \"C:\\a,b\\\",x\r\n");
        QTest::newRow("no trailing backslash is kept as it is")
            << QByteArray("C:\\WINDOWS\r\n") << false << QStringLiteral("C:\\WINDOWS")
            << QByteArray("C:\\WINDOWS\r\n");
        QTest::newRow("line without line end") << QByteArray("E:\\W\\") << false
                                               << QStringLiteral("E:\\W\\") << QByteArray("E:\\W\\");
        QTest::newRow("a bare LF ends the line too")
            << QByteArray("C:\\X\\\nmore") << false << QStringLiteral("C:\\X\\")
            << QByteArray("C:\\X\\\nmore");
        QTest::newRow("Windows-1252 letters") << QByteArray("C:\\F\xC9NSTER\\\r\n") << false
                                              << QStringLiteral("C:\\F\u00C9NSTER\\")
                                              << QByteArray("C:\\F\xC9NSTER\\\r\n");
    }
    void existingSetting() {
        QFETCH(QByteArray, content);
        QFETCH(bool, asks);
        QFETCH(QString, windowsDir);
        QFETCH(QByteArray, afterwards);
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("windir.cfg"), content);
        ScriptedDialogs dialogs;
        dialogs.answers << QStringLiteral("D:\\WIN95\\");
        auto form = start(dialogs);
        QVERIFY(form);
        QCOMPARE(dialogs.count("input"), asks ? 1 : 0);
        QCOMPARE(form->WindowsDir, windowsDir);
        QCOMPARE(prefix.readC("windir.cfg"), afterwards);
    }

    // The setting is found whatever the case of its name on disk.
    void settingFoundWithoutRegardToCase() {
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("WinDir.CFG"), "C:\\W\\\r\n");
        ScriptedDialogs dialogs;
        auto form = start(dialogs);
        QVERIFY(form);
        QCOMPARE(dialogs.shown.size(), 0);
        QCOMPARE(form->WindowsDir, QStringLiteral("C:\\W\\"));
    }

    // A drive C that cannot be written ends start-up with a clear message and
    // no main window, after asking once.
    void unwritableDriveEndsStartup() {
        TempPrefix prefix;
        prefix.link(QStringLiteral("c:"), prefix.prefix() / "missing-disk");
        ScriptedDialogs dialogs;
        dialogs.answers << QStringLiteral("C:\\Windows\\");
        auto form = start(dialogs);
        QVERIFY(!form);
        QCOMPARE(dialogs.count("input"), 1);
        QCOMPARE(dialogs.count("message"), 1);
        const QString message = dialogs.shown.last().prompt;
        QVERIFY2(message.contains(QStringLiteral("c:\\windir.cfg"), Qt::CaseInsensitive),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("cannot start")));
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(),
                             QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    // A setting folder in place of the file is not a setting: asked, then the
    // failure to write is reported.
    void folderInPlaceOfTheFileIsReported() {
        TempPrefix prefix;
        std::filesystem::create_directories(prefix.driveC() / "windir.cfg");
        ScriptedDialogs dialogs;
        dialogs.answers << QStringLiteral("C:\\Windows\\");
        auto form = start(dialogs);
        QVERIFY(!form);
        QCOMPARE(dialogs.count("input"), 1);
        QCOMPARE(dialogs.count("message"), 1);
    }

    // A setting file that is there but is no line file (a pipe, /dev/zero,
    // one endless line) stops the start at once with the one "cannot start"
    // message naming it: no question, no hang, and the file is not replaced.
    void settingThatIsNoLineFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("device") << "device";
        QTest::newRow("endless line") << "line";
    }
    void settingThatIsNoLineFile() {
        QFETCH(QString, kind);
        TempPrefix prefix;
        const std::filesystem::path cfg = prefix.driveC() / "windir.cfg";
        if (kind == QLatin1String("pipe"))
            QVERIFY(gbtest::makeSpecialFile(cfg, gbtest::Special::Pipe));
        else if (kind == QLatin1String("device"))
            QVERIFY(gbtest::makeSpecialFile(cfg, gbtest::Special::Device));
        else
            prefix.writeC(QStringLiteral("windir.cfg"), QByteArray(8 * 1024 * 1024, 'C'));
        const auto type = std::filesystem::symlink_status(cfg).type();
        ScriptedDialogs dialogs;
        dialogs.answers << QStringLiteral("C:\\Windows\\");
        auto form = start(dialogs);
        QVERIFY(!form);
        QCOMPARE(dialogs.count("input"), 0);
        QCOMPARE(dialogs.count("message"), 1);
        const QString message = dialogs.shown.last().prompt;
        QVERIFY2(message.contains(QStringLiteral("c:\\windir.cfg")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Glimmerbox cannot start.")), qPrintable(message));
        QCOMPARE(std::filesystem::symlink_status(cfg).type(), type);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
