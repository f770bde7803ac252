// File operations by Windows path: first line, one line in Windows-1252,
// copies that never lose the destination, deletion.
#include "platform/files.h"
#include "support/test_env.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/mount.h>
#endif
#include <sys/stat.h>

namespace fs = std::filesystem;
using gbtest::TempPrefix;

class TestFiles : public QObject {
    Q_OBJECT

private slots:
    // Lines are written in Windows-1252 with CR LF and read back the same.
    void windows1252RoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("C:\\WINDOWS\\") << QByteArray("C:\\WINDOWS\\\r\n");
        QTest::newRow("latin") << QStringLiteral("C:\\M\u00FCller\\") << QByteArray("C:\\M\xFCller\\\r\n");
        QTest::newRow("euro and quotes") << QStringLiteral("\u20AC\u201Cx\u201D")
                                         << QByteArray("\x80\x93x\x94\r\n");
        QTest::newRow("empty") << QString() << QByteArray("\r\n");
    }
    void windows1252RoundTrip() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TempPrefix prefix;
        const gb::Files files = gb::Files::system();
        QVERIFY(files.writeLine(QStringLiteral("c:\\line.txt"), text));
        QCOMPARE(prefix.readC("line.txt"), bytes);
        QCOMPARE(*files.readFirstLine(QStringLiteral("C:\\LINE.TXT")), text);
    }

    // Writing the line replaces the file whole: it keeps its permissions
    // and leaves nothing beside it.
    void writeLineKeepsTheFilesMode() {
        TempPrefix prefix;
        const fs::path setting = prefix.writeC(QStringLiteral("windir.cfg"), "C:\\OLD\r\n");
        QCOMPARE(::chmod(setting.c_str(), 0600), 0);
        QVERIFY(gb::Files::system().writeLine(QStringLiteral("c:\\windir.cfg"),
                                              QStringLiteral("C:\\WINDOWS")));
        QCOMPARE(prefix.readC(QStringLiteral("windir.cfg")), QByteArray("C:\\WINDOWS\r\n"));
        struct stat st {};
        QCOMPARE(::stat(setting.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(std::distance(fs::directory_iterator(prefix.driveC()), fs::directory_iterator()),
                 1);
    }

    // Reading the first line fails for a missing, empty or folder path.
    void firstLineFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing") << "";
        QTest::newRow("empty") << "empty";
        QTest::newRow("folder") << "folder";
    }
    void firstLineFailures() {
        QFETCH(QString, setup);
        TempPrefix prefix;
        if (setup == QLatin1String("empty"))
            prefix.writeC(QStringLiteral("f.txt"), QByteArray());
        if (setup == QLatin1String("folder"))
            fs::create_directories(prefix.driveC() / "f.txt");
        const auto line = gb::Files::system().readFirstLine(QStringLiteral("c:\\f.txt"));
        QVERIFY(!line.ok());
        QVERIFY(!line.reason().isEmpty());
    }

    // Only the first line is read, and only up to 32 KB: a line of exactly
    // 32 KB is the setting, a longer one (or a file of one endless line) is
    // refused and marked as such, as is a missing file not.
    void firstLineLength_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected"); // length read, or -1 for refused
        QTest::newRow("32 KB then CR LF") << QByteArray(32 * 1024, 'a') + "\r\nrest" << 32 * 1024;
        QTest::newRow("32 KB, no line end") << QByteArray(32 * 1024, 'a') << 32 * 1024;
        QTest::newRow("LF only") << QByteArray("C:\\WIN\nnext") << 6;
        QTest::newRow("one byte over") << QByteArray(32 * 1024 + 1, 'a') + "\r\n" << -1;
        QTest::newRow("4 MB, one line") << QByteArray(4 * 1024 * 1024, 'x') << -1;
    }
    void firstLineLength() {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("windir.cfg"), content);
        bool refused = false;
        const auto line = gb::Files::system().readFirstLine(QStringLiteral("c:\\windir.cfg"), &refused);
        if (expected < 0) {
            QVERIFY(!line.ok());
            QVERIFY(refused);
            QVERIFY2(line.reason().contains(QStringLiteral("c:\\windir.cfg")), qPrintable(line.reason()));
        } else {
            QVERIFY2(line.ok(), qPrintable(line.reason()));
            QVERIFY(!refused);
            QCOMPARE(line->size(), expected);
        }
        const auto missing = gb::Files::system().readFirstLine(QStringLiteral("c:\\none.cfg"), &refused);
        QVERIFY(!missing.ok());
        QVERIFY(!refused);
    }

    // Devices and pipes are never read: the first line, a copy's source and
    // a file opened for reading are refused at once, naming what they are,
    // and a copy leaves its destination as it was.
    void specialFilesAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "a pipe";
        QTest::newRow("device") << "a device";
    }
    void specialFilesAreRefused() {
        QFETCH(QString, kind);
        TempPrefix prefix;
        const fs::path special = prefix.driveC() / "special.bmp";
        QVERIFY(gbtest::makeSpecialFile(special, kind == QLatin1String("a pipe")
                                                     ? gbtest::Special::Pipe
                                                     : gbtest::Special::Device));
        QCOMPARE(gb::specialFileKind(special), std::optional<QString>(kind));
        QCOMPARE(gb::specialFileKind(prefix.driveC()), std::nullopt);
        prefix.writeC(QStringLiteral("logo.sys"), "old logo");
        const gb::Files files = gb::Files::system();

        bool refused = false;
        const auto line = files.readFirstLine(QStringLiteral("c:\\special.bmp"), &refused);
        QVERIFY(!line.ok());
        QVERIFY(refused);
        QVERIFY2(line.reason().contains(kind), qPrintable(line.reason()));

        const gb::Status copied =
            files.copyReplacing(QStringLiteral("c:\\special.bmp"), QStringLiteral("c:\\logo.sys"));
        QVERIFY(!copied.ok());
        QVERIFY2(copied.reason().contains(QStringLiteral("c:\\special.bmp")), qPrintable(copied.reason()));
        QCOMPARE(prefix.readC(QStringLiteral("logo.sys")), QByteArray("old logo"));

        const auto opened = files.openForReading(QStringLiteral("c:\\special.bmp"), 1 << 20);
        QVERIFY(!opened.ok());
        QVERIFY2(opened.reason().contains(kind), qPrintable(opened.reason()));
    }

    // A copy replaces the destination byte for byte, also when the source is
    // not a picture at all.
    void copyReplaces() {
        TempPrefix prefix;
        QByteArray big(300000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        prefix.writeC(QStringLiteral("new.bmp"), big);
        prefix.writeC(QStringLiteral("WINDOWS/logos.sys"), "old logo");
        const gb::Status s = gb::Files::system().copyReplacing(QStringLiteral("c:\\NEW.BMP"),
                                                               QStringLiteral("c:\\windows\\logos.sys"));
        QVERIFY2(s.ok(), qPrintable(s.reason()));
        QCOMPARE(prefix.readC("WINDOWS/logos.sys"), big);
        // No temporary file is left beside it.
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(prefix.driveC() / "WINDOWS"))
            ++entries;
        QCOMPARE(entries, 1);
    }

    // A copy that cannot be made leaves the destination exactly as it was
    // and says why.
    void failedCopyKeepsDestination_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("missing source") << "c:\\nothing.bmp" << "c:\\logo.sys" << false;
        QTest::newRow("source is a folder") << "c:\\WINDOWS" << "c:\\logo.sys" << false;
        QTest::newRow("write-protected destination") << "c:\\new.bmp" << "c:\\logo.sys" << true;
        QTest::newRow("unmapped source drive") << "q:\\new.bmp" << "c:\\logo.sys" << false;
        QTest::newRow("destination folder missing") << "c:\\new.bmp" << "c:\\NOPE\\logo.sys" << false;
    }
    void failedCopyKeepsDestination() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, readOnly);
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("new.bmp"), "new");
        prefix.writeC(QStringLiteral("WINDOWS/x"), "x");
        const fs::path logo = prefix.writeC(QStringLiteral("logo.sys"), "installed logo");
        if (readOnly)
            fs::permissions(logo, fs::perms::owner_read | fs::perms::group_read);
        const gb::Status s = gb::Files::system().copyReplacing(from, to);
        QVERIFY(!s.ok());
        QVERIFY(!s.reason().isEmpty());
        QCOMPARE(prefix.readC("logo.sys"), QByteArray("installed logo"));
    }

    // The replaced file keeps its own permissions, whatever the source's: a
    // read-only picture (as from a CD) leaves the logo writable, a 0640 logo
    // stays 0640, and a new file gets the usual default.
    void copyKeepsTheDestinationsMode_data() {
        QTest::addColumn<int>("sourceMode");
        QTest::addColumn<int>("destinationMode"); // -1: no destination yet
        QTest::newRow("read-only source over 0644") << 0444 << 0644;
        QTest::newRow("read-only source over 0640") << 0444 << 0640;
        QTest::newRow("executable source over 0600") << 0755 << 0600;
        QTest::newRow("read-only source, new file") << 0444 << -1;
    }
    void copyKeepsTheDestinationsMode() {
        QFETCH(int, sourceMode);
        QFETCH(int, destinationMode);
        TempPrefix prefix;
        const fs::path source = prefix.writeC(QStringLiteral("cd.bmp"), "BM picture");
        QCOMPARE(::chmod(source.c_str(), mode_t(sourceMode)), 0);
        const fs::path logo = prefix.driveC() / "logo.sys";
        if (destinationMode >= 0) {
            prefix.writeC(QStringLiteral("logo.sys"), "old");
            QCOMPARE(::chmod(logo.c_str(), mode_t(destinationMode)), 0);
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const int expected = destinationMode >= 0 ? destinationMode : int(0666 & ~mask);
        const gb::Status s =
            gb::Files::system().copyReplacing(QStringLiteral("c:\\cd.bmp"), QStringLiteral("c:\\logo.sys"));
        QVERIFY2(s.ok(), qPrintable(s.reason()));
        struct stat st {};
        QCOMPARE(::stat(logo.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), expected);
        QCOMPARE(prefix.readC(QStringLiteral("logo.sys")), QByteArray("BM picture"));
    }

    // A copy stopped half-way, after its temporary file was made (by a
    // file-size limit, or by a full disk: a 64 KB file system mounted on the
    // folder), leaves the destination's bytes and mode as they were, no
    // temporary file, and says so, naming the folder when the disk is full;
    // a temporary copy a killed program left behind is cleared by the next
    // copy, and nothing else is.
    void copyStoppedHalfWay_data() {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("file-size limit") << false << "C:\\WINDOWS\\logow.sys cannot be written: ";
        QTest::newRow("full disk") << true << "C:\\WINDOWS cannot be written: ";
    }
    void copyStoppedHalfWay() {
        QFETCH(bool, fullDisk);
        QFETCH(QString, reasonStart);
        TempPrefix prefix;
        const fs::path folder = prefix.driveC() / "WINDOWS";
        fs::create_directories(folder);
        bool mounted = false;
        if (fullDisk) {
#ifdef __linux__
            mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
#endif
            if (!mounted)
                QSKIP("a small file system cannot be mounted here");
        }
        const auto unmount = qScopeGuard([&] {
#ifdef __linux__
            if (mounted)
                ::umount2(folder.c_str(), MNT_DETACH);
#endif
        });
        prefix.writeC(QStringLiteral("big.bmp"), QByteArray(300 * 1024, 'B'));
        const fs::path logo = prefix.writeC(QStringLiteral("WINDOWS/logow.sys"), "installed");
        QCOMPARE(::chmod(logo.c_str(), 0640), 0);
        prefix.writeC(QStringLiteral("WINDOWS/.logow.sys.Ab12Cd"), "left by a killed copy");
        prefix.writeC(QStringLiteral("WINDOWS/.logow.sys.keep"), "not ours");

        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = before;
        if (!fullDisk)
            limited.rlim_cur = 100 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const gb::Status s = gb::Files::system().copyReplacing(QStringLiteral("c:\\big.bmp"),
                                                               QStringLiteral("C:\\WINDOWS\\logow.sys"));
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, previous);

        QVERIFY(!s.ok());
        QVERIFY2(s.reason().startsWith(reasonStart), qPrintable(s.reason()));
        QCOMPARE(prefix.readC(QStringLiteral("WINDOWS/logow.sys")), QByteArray("installed"));
        struct stat st {};
        QCOMPARE(::stat(logo.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QStringList names;
        for (const auto& e : fs::directory_iterator(folder))
            names << QString::fromStdString(e.path().filename().string());
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral(".logow.sys.keep"), QStringLiteral("logow.sys")}));
    }

    // A folder that cannot take the copy is named in the message, not the
    // file that was never touched.
    void missingFolderIsNamed() {
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("new.bmp"), "new");
        const gb::Status s = gb::Files::system().copyReplacing(QStringLiteral("c:\\new.bmp"),
                                                               QStringLiteral("C:\\NOPE\\logow.sys"));
        QVERIFY(!s.ok());
        QVERIFY2(s.reason().startsWith(QStringLiteral("C:\\NOPE cannot be written")), qPrintable(s.reason()));
    }

    // Deleting removes the file; a missing or write-protected file is a
    // failure with a reason.
    void remove() {
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("a.txt"), "a");
        const gb::Files files = gb::Files::system();
        QVERIFY(files.remove(QStringLiteral("C:\\A.TXT")));
        QVERIFY(!prefix.existsC("a.txt"));
        QVERIFY(!files.remove(QStringLiteral("c:\\a.txt")));
        const fs::path p = prefix.writeC(QStringLiteral("ro.txt"), "r");
        fs::permissions(p, fs::perms::owner_read);
        QVERIFY(!files.remove(QStringLiteral("c:\\ro.txt")));
        QVERIFY(prefix.existsC("ro.txt"));
    }
};

QTEST_MAIN(TestFiles)
#include "test_files.moc"
