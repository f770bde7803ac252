// The drive mapping: Windows paths onto host files through dosdevices links.
#include "platform/drives.h"
#include "platform/host_names.h"
#include "support/test_env.h"

#include <fstream>

#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace fs = std::filesystem;
using gbtest::TempPrefix;

class TestDrives : public QObject {
    Q_OBJECT

private slots:
    // The first start creates the prefix with c: on drive_c and z: on /, and
    // leaves links a user has re-pointed alone.
    void firstStartCreatesThePrefix() {
        QTemporaryDir dir;
        const fs::path prefix = fs::path(dir.path().toStdString()) / "new";
        gb::DriveMap map(prefix);
        QVERIFY(map.ensureCreated());
        QVERIFY(fs::is_symlink(prefix / "dosdevices" / "c:"));
        QCOMPARE(fs::read_symlink(prefix / "dosdevices" / "c:"), fs::path("../drive_c"));
        QCOMPARE(fs::read_symlink(prefix / "dosdevices" / "z:"), fs::path("/"));
        QVERIFY(fs::is_directory(prefix / "drive_c"));

        fs::remove(prefix / "dosdevices" / "c:");
        fs::create_directory_symlink("/tmp", prefix / "dosdevices" / "c:");
        QVERIFY(map.ensureCreated());
        QCOMPARE(fs::read_symlink(prefix / "dosdevices" / "c:"), fs::path("/tmp"));

        const auto drives = map.drives();
        QCOMPARE(drives.size(), std::size_t(2));
        QCOMPARE(drives[0].letter, QChar('c'));
        QCOMPARE(drives[1].letter, QChar('z'));
    }

    // The prefix comes from GLIMMERBOX_PREFIX, else XDG_DATA_HOME, else HOME.
    void prefixFromTheEnvironment() {
        const QByteArray saved = qgetenv("GLIMMERBOX_PREFIX");
        const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
        qputenv("GLIMMERBOX_PREFIX", "/p/one");
        QCOMPARE(gb::DriveMap::system().prefix(), fs::path("/p/one"));
        qunsetenv("GLIMMERBOX_PREFIX");
        qputenv("XDG_DATA_HOME", "/x/data");
        QCOMPARE(gb::DriveMap::system().prefix(), fs::path("/x/data/glimmerbox"));
        qunsetenv("XDG_DATA_HOME");
        QVERIFY(gb::DriveMap::system().prefix().string().ends_with(".local/share/glimmerbox"));
        if (!saved.isNull())
            qputenv("GLIMMERBOX_PREFIX", saved);
        if (!savedXdg.isNull())
            qputenv("XDG_DATA_HOME", savedXdg);
    }

    // Windows paths find existing files without regard to case; parts that
    // do not exist keep the name as written.
    void toHost_data() {
        QTest::addColumn<QString>("windowsPath");
        QTest::addColumn<QString>("expected"); // relative to drive_c
        QTest::newRow("exact") << "c:\\windir.cfg" << "windir.cfg";
        QTest::newRow("upper case finds lower case") << "C:\\WINDIR.CFG" << "windir.cfg";
        QTest::newRow("folders too") << "C:\\windows\\LOGOW.SYS" << "Windows/logow.sys";
        QTest::newRow("new file keeps its name") << "c:\\Windows\\New.BMP" << "Windows/New.BMP";
        QTest::newRow("under a missing folder") << "c:\\Nope\\A.txt" << "Nope/A.txt";
        QTest::newRow("dot dot") << "c:\\Windows\\..\\windir.cfg" << "windir.cfg";
        QTest::newRow("forward slashes") << "c:/windows/logow.sys" << "Windows/logow.sys";
        QTest::newRow("root") << "C:\\" << "";
    }
    void toHost() {
        QFETCH(QString, windowsPath);
        QFETCH(QString, expected);
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("windir.cfg"), "x");
        prefix.writeC(QStringLiteral("Windows/logow.sys"), "x");
        const auto host = gb::DriveMap::system().toHost(windowsPath);
        QVERIFY2(host.ok(), qPrintable(host.reason()));
        const fs::path want = expected.isEmpty() ? prefix.driveC() : prefix.driveC() / expected.toStdString();
        QCOMPARE(host->lexically_normal(), want.lexically_normal());
    }

    // A path on a drive that is not mapped is an error with a reason.
    void unmappedDriveIsAnError() {
        TempPrefix prefix;
        const auto host = gb::DriveMap::system().toHost(QStringLiteral("q:\\file.txt"));
        QVERIFY(!host.ok());
        QVERIFY(host.reason().contains(QStringLiteral("Q:")));
        QVERIFY(!gb::DriveMap::system().checkReady(QChar('q')));
    }

    // A host path maps to the drive whose folder is its longest prefix;
    // anything else lies on z:.
    void toWindows() {
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("Pics/Cat.bmp"), "x");
        const gb::DriveMap map = gb::DriveMap::system();
        QCOMPARE(*map.toWindows(prefix.driveC() / "Pics" / "Cat.bmp"), QStringLiteral("C:\\Pics\\Cat.bmp"));
        QCOMPARE(*map.toWindows(prefix.driveC()), QStringLiteral("C:\\"));
        QCOMPARE(*map.toWindows("/usr/share"), QStringLiteral("Z:\\usr\\share"));
        QCOMPARE(*map.toWindows("/"), QStringLiteral("Z:\\"));

        const fs::path old = fs::current_path();
        fs::current_path(prefix.driveC() / "Pics");
        QCOMPARE(*map.currentFolder(), QStringLiteral("C:\\Pics"));
        // A bare name is taken relative to the current folder.
        QCOMPARE(map.toHost(QStringLiteral("CAT.BMP"))->filename(), fs::path("Cat.bmp"));
        fs::current_path(old);
    }

    // A host file handed to the program gets the Windows path its lists show:
    // the drive whose folder holds it (a drive that is a link is found
    // through the link or through its target), the names as they are on
    // disk, and a path that toHost takes back to the same file.
    void toWindowsOfHostFiles_data() {
        QTest::addColumn<QString>("given");    // below the prefix
        QTest::addColumn<QString>("expected"); // "<z>" stands for the prefix on Z:
        QTest::addColumn<QString>("onDisk");   // the file it names, below the prefix; "" when missing
        const QString cafe = QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".bmp");
        QTest::newRow("under c:") << "drive_c/Pics/Cat.bmp" << "C:\\Pics\\Cat.bmp" << "drive_c/Pics/Cat.bmp";
        QTest::newRow("drive root") << "drive_c" << "C:\\" << "drive_c";
        QTest::newRow("through the dosdevices link")
            << "dosdevices/c:/Pics/Cat.bmp" << "C:\\Pics\\Cat.bmp" << "drive_c/Pics/Cat.bmp";
        QTest::newRow("dot dot") << "drive_c/Pics/../Pics/Cat.bmp" << "C:\\Pics\\Cat.bmp" << "drive_c/Pics/Cat.bmp";
        QTest::newRow("under z:") << "outside/Tune.wav" << "<z>\\outside\\Tune.wav" << "outside/Tune.wav";
        QTest::newRow("linked drive, through its target") << "real/Song.MID" << "D:\\Song.MID" << "real/Song.MID";
        QTest::newRow("linked drive, through the link") << "linked/Song.MID" << "D:\\Song.MID" << "real/Song.MID";
        QTest::newRow("other letter case") << "drive_c/PICS/cat.BMP" << "C:\\Pics\\Cat.bmp" << "drive_c/Pics/Cat.bmp";
        QTest::newRow("other letter case, linked drive") << "LINKED/song.mid" << "D:\\Song.MID" << "real/Song.MID";
        QTest::newRow("a file that is a link keeps its name")
            << "drive_c/Pics/Alias.wav" << "C:\\Pics\\Alias.wav" << "drive_c/Pics/Alias.wav";
        QTest::newRow("name not UTF-8") << "drive_c/Pics/" + cafe << "C:\\Pics\\" + cafe << "drive_c/Pics/" + cafe;
        QTest::newRow("missing file keeps the name given") << "drive_c/Pics/Gone.BMP" << "C:\\Pics\\Gone.BMP" << "";
    }
    void toWindowsOfHostFiles() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QFETCH(QString, onDisk);
        TempPrefix prefix;
        const fs::path root = fs::canonical(prefix.prefix());
        for (const char* f : {"drive_c/Pics/Cat.bmp", "drive_c/Pics/caf\xE9.bmp", "outside/Tune.wav",
                              "real/Song.MID", "store/blob"}) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "x";
        }
        fs::create_directory_symlink(root / "real", root / "linked");
        fs::create_symlink("../../store/blob", root / "drive_c" / "Pics" / "Alias.wav");
        prefix.link(QStringLiteral("d:"), root / "linked");
        QString onZ = QStringLiteral("Z:") + gb::hostPathText(root);
        onZ.replace(QLatin1Char('/'), QLatin1Char('\\'));
        expected.replace(QStringLiteral("<z>"), onZ);

        const gb::DriveMap map = gb::DriveMap::system();
        const auto windows = map.toWindows(root / gb::hostPathFromText(given));
        QVERIFY2(windows.ok(), qPrintable(windows.reason()));
        QCOMPARE(*windows, expected);
        const auto back = map.toHost(*windows);
        QVERIFY2(back.ok(), qPrintable(back.reason()));
        if (onDisk.isEmpty()) {
            QCOMPARE(back->filename(), gb::hostPathFromText(given).filename());
        } else {
            // The same entry of the same folder: a link is not replaced by
            // what it points at.
            const fs::path file = root / gb::hostPathFromText(onDisk);
            QVERIFY(fs::equivalent(back->parent_path(), file.parent_path()));
            QCOMPARE(gb::hostPathBytes(back->filename()), gb::hostPathBytes(file.filename()));
        }
    }

    // A drive whose folder is gone is not ready, with a reason.
    void driveNotReady() {
        TempPrefix prefix;
        prefix.link(QStringLiteral("e:"), prefix.prefix() / "no-disc");
        const gb::Status ready = gb::DriveMap::system().checkReady(QChar('E'));
        QVERIFY(!ready);
        QVERIFY(ready.reason().contains(QStringLiteral("E:")));
    }

    // CD drives are the links named with two colons.
    void cdDrivesAreListedApart() {
        TempPrefix prefix;
        prefix.link(QStringLiteral("d::"), "/tmp/disc.cue");
        const gb::DriveMap map = gb::DriveMap::system();
        QCOMPARE(map.cdDrives().size(), std::size_t(1));
        QCOMPARE(map.cdDrives()[0].letter, QChar('d'));
        QCOMPARE(map.cdDrives()[0].target, fs::path("/tmp/disc.cue"));
        for (const auto& d : map.drives())
            QVERIFY(d.letter != QChar('d'));
    }
};

QTEST_MAIN(TestDrives)
#include "test_drives.moc"
