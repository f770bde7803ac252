// Which window system the program asks the toolkit for at start: the
// desktop's X server inside a Wayland session, the user's own choice first.
#include "platform/window_system.h"

#include <QTest>
#include <cstdlib>
#include <vector>

// Each row sets WAYLAND_DISPLAY, DISPLAY and QT_QPA_PLATFORM, runs the chooser on a built argv,
// reads QT_QPA_PLATFORM back and puts the process environment back as it found it.
class TestWindowSystem : public QObject {
    Q_OBJECT

    static void setOrUnset(const char* name, const QByteArray& value) {
        // A null array unsets the variable, while an empty one sets it to the empty string, which
        // the "empty DISPLAY" row depends on.
        if (value.isNull())
            ::unsetenv(name);
        else
            ::setenv(name, value.constData(), 1);
    }

private slots:
    // A Wayland session that offers an X server runs the program through
    // it; the user's QT_QPA_PLATFORM or -platform is never overridden; a
    // session without an X server, or an X session, is left to the toolkit.
    void choice_data() {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("chosen");
        // Null, unlike QByteArray(""), so a column holding it means the variable is absent.
        const QByteArray unset;
        // The expected value is a semicolon list that Qt tries in order: X first, then Wayland if
        // that fails.
        QTest::newRow("GNOME or KDE on Wayland, as the desktop starts it")
            << QByteArray("wayland-0") << QByteArray(":0") << unset << QStringList() << QByteArray("xcb;wayland");
        QTest::newRow("the user asked for Wayland")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland") << QStringList()
            << QByteArray("wayland");
        QTest::newRow("-platform on the command line")
            << QByteArray("wayland-0") << QByteArray(":0") << unset << QStringList({"-platform", "wayland"})
            << unset;
        QTest::newRow("--platform=… on the command line")
            << QByteArray("wayland-0") << QByteArray(":0") << unset << QStringList({"--platform=wayland"})
            << unset;
        // After "--" the word is a file name, not the user's platform choice, so the program still
        // picks its own list.
        QTest::newRow("a file named -platform after --")
            << QByteArray("wayland-0") << QByteArray(":0") << unset << QStringList({"--", "-platform"})
            << QByteArray("xcb;wayland");
        QTest::newRow("Wayland without an X server")
            << QByteArray("wayland-0") << unset << unset << QStringList() << unset;
        QTest::newRow("empty DISPLAY") << QByteArray("wayland-0") << QByteArray("") << unset
                                       << QStringList() << unset;
        QTest::newRow("an X session") << unset << QByteArray(":0") << unset << QStringList() << unset;
    }
    void choice() {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, chosen);
        // WAYLAND_SOCKET is saved as well, because it is unset below for every row.
        const QByteArray saved[] = {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                                    qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_SOCKET")};
        ::unsetenv("WAYLAND_SOCKET");
        setOrUnset("WAYLAND_DISPLAY", wayland);
        setOrUnset("DISPLAY", display);
        setOrUnset("QT_QPA_PLATFORM", platform);

        // argv[0] is the program name, and the row's arguments follow it.
        std::vector<QByteArray> bytes{QByteArray("glimmerbox")};
        for (const QString& a : args)
            bytes.push_back(a.toUtf8());
        // These are pointers into the buffers of bytes, so bytes must neither grow nor go out of
        // scope before the call.
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        // A null entry ends argv, as argv[argc] does in a C main.
        argv.push_back(nullptr);
        // argc counts the program name: for the "-platform wayland" row it is 3.
        gb::chooseWindowSystem(int(bytes.size()), argv.data());
        const char* now = std::getenv("QT_QPA_PLATFORM");
        const QByteArray result = now ? QByteArray(now) : QByteArray();

        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave this row's variables set for the next row.
        const char* names[] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"};
        for (int i = 0; i < 4; ++i)
            setOrUnset(names[i], saved[i].isEmpty() ? QByteArray() : saved[i]);
        QCOMPARE(result, chosen);
    }
};

// No application object is made here, since the chooser only sets the variable that the toolkit
// reads when one is created.
QTEST_APPLESS_MAIN(TestWindowSystem)
#include "test_window_system.moc"
