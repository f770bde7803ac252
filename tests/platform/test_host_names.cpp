// Host names that are not UTF-8 (Latin-1 names from old FAT disks): the
// name codec, and every way a listed name is opened again reaching the same
// bytes: the file and folder lists, pictures, the setting line, logo
// copies and the media devices.
#include "browse/file_panes.h"
#include "platform/controls/basic.h"
#include "platform/controls/file_lists.h"
#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"
#include "platform/devices/soundfont.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/pictures/picture_loader.h"
#include "support/cd_image.h"
#include "support/media_fixtures.h"
#include "support/solid_bmp.h"
#include "support/test_env.h"
#include "support/video_clips.h"
#include "support/widgets.h"

#include <sndfile.h>

#include <QScopeGuard>
#include <QTest>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A temporary prefix that also clears names Qt cannot remove (it reaches
// files by text, and these names are not UTF-8).
class TempPrefix : public gbtest::TempPrefix {
public:
    ~TempPrefix() {
        std::error_code ec;
        fs::remove_all(prefix(), ec);
    }
};

// The text an escaped byte decodes to.
QString esc(unsigned char byte) {
    return QString(QChar(char16_t(0xDC00 + byte)));
}

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

void writeHost(const fs::path& path, const QByteArray& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    if (!out)
        qFatal("cannot write test file %s", path.c_str());
}

// drive_c/PICS holds the same name twice, once in Latin-1 and once in
// UTF-8, and a folder whose name is Latin-1. A codec that read the Latin-1
// byte as the letter would open the UTF-8 file in its place.
const std::string kLatin1Bmp = "caf\xE9.bmp";
const std::string kUtf8Bmp = "caf\xC3\xA9.bmp";
const std::string kLatin1Folder = "d\xE9j\xE0";
const QString kLatin1BmpText = QStringLiteral("caf") + esc(0xE9) + QStringLiteral(".bmp");
const QString kLatin1FolderText = QStringLiteral("d") + esc(0xE9) + QStringLiteral("j") + esc(0xE0);

void writePictures(const TempPrefix& prefix) {
    const fs::path pics = prefix.driveC() / "PICS";
    writeHost(pics / kLatin1Bmp, gbtest::solidBmp(QSize(3, 2), Qt::red));
    writeHost(pics / kUtf8Bmp, gbtest::solidBmp(QSize(5, 4), Qt::blue));
    writeHost(pics / kLatin1Folder / "VIEUX.BMP", gbtest::solidBmp(QSize(7, 6), Qt::green));
}

QSize pictureSize(const QString& windowsPath) {
    const gb::Expected<gb::PicturePtr> picture = gb::loadPicture(windowsPath);
    if (!picture) {
        qWarning("%s: %s", qPrintable(gb::readableName(windowsPath)), qPrintable(picture.reason()));
        return {};
    }
    return (*picture)->pixelSize();
}

QModelIndex itemShowing(QAbstractItemView& list, const QString& text) {
    const QModelIndexList found =
        gbtest::rowsShowing(&list, text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return found.size() == 1 ? found.front() : QModelIndex();
}

void doubleClick(QAbstractItemView& list, const QModelIndex& item) {
    const QPoint at = list.visualRect(item).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestHostNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
        qputenv("PULSE_SERVER", "unix:/nonexistent"); // libmpv: the silent output
    }

    // Any bytes decode to a text that encodes back to the same bytes; valid
    // UTF-8 reads as its letters, every other byte as one escape that shows
    // as '?'. A surrogate written as UTF-8 is no valid name, so its three
    // bytes escape one by one and cannot pass for the escaped byte 0xE9.
    void codecRoundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("LOGOW.SYS") << "LOGOW.SYS"
                               << "LOGOW.SYS";
        QTest::newRow("utf-8 letter")
            << QByteArray("caf\xC3\xA9.bmp") << QStringLiteral("caf\u00E9.bmp")
            << QStringLiteral("caf\u00E9.bmp");
        QTest::newRow("utf-8 beyond 16 bits")
            << QByteArray("\xF0\x9F\x8E\xB5.mid") << QString::fromUtf8("\xF0\x9F\x8E\xB5.mid")
            << QString::fromUtf8("\xF0\x9F\x8E\xB5.mid");
        QTest::newRow("pair ending in the escape range")
            << QByteArray("\xF0\x90\x82\x80") << QString::fromUcs4(U"\U00010080")
            << QString::fromUcs4(U"\U00010080");
        QTest::newRow("latin-1 letter") << bytesOf(kLatin1Bmp) << kLatin1BmpText << "caf?.bmp";
        QTest::newRow("lone 0xFF") << QByteArray("\xFF") << esc(0xFF) << "?";
        QTest::newRow("sequence cut at the end")
            << QByteArray("ab\xE2\x82") << "ab" + esc(0xE2) + esc(0x82) << "ab??";
        QTest::newRow("sequence cut before ascii")
            << QByteArray("\xE2\x82x") << esc(0xE2) + esc(0x82) + "x"
            << "??x";
        QTest::newRow("surrogate written as utf-8")
            << QByteArray("\xED\xB3\xA9") << esc(0xED) + esc(0xB3) + esc(0xA9) << "???";
        QTest::newRow("overlong slash")
            << QByteArray("a\xC0\xAF") << "a" + esc(0xC0) + esc(0xAF) << "a??";
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                         << esc(0xF4) + esc(0x90) + esc(0x80) + esc(0x80) << "????";
        QTest::newRow("empty") << QByteArray() << QString() << QString();
    }
    void codecRoundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const std::string_view raw(bytes.constData(), std::size_t(bytes.size()));
        QCOMPARE(gb::decodeHostName(raw), text);
        QCOMPARE(bytesOf(gb::encodeHostName(text)), bytes);
        QCOMPARE(gb::readableName(text), shown);
        QCOMPARE(gb::hasEscapedBytes(text), shown != text);
        QCOMPARE(gb::hostPathFromText(text).native(), std::string(raw));
    }

    // A lone surrogate no host name gives (typed, not listed) has no bytes
    // of its own: it is written as U+FFFD, never as a stray byte.
    void surrogatesNoNameGives() {
        QCOMPARE(bytesOf(gb::encodeHostName(QString(QChar(0xD800)) + "x")),
                 QByteArray("\xEF\xBF\xBDx"));
        QCOMPARE(bytesOf(gb::encodeHostName(QString(QChar(0xDC41)))), QByteArray("\xEF\xBF\xBD"));
    }

    // The file list shows an odd byte as '?' but keeps the name: the file
    // a user picks opens, not its UTF-8 namesake, and the path field the
    // pick fills opens it too.
    void fileListPicksTheFileOnDisk() {
        TempPrefix prefix;
        writePictures(prefix);
        gb::FileList list;
        list.resize(300, 200);
        list.show();
        list.setPattern(QStringLiteral("*.BMP"));
        list.setPath(QStringLiteral("C:\\PICS"));
        QCOMPARE(list.ListError(), QString());
        QCOMPARE(list.count(), 2);

        struct Case {
            QString shown, name;
            QSize size;
        };
        const Case cases[] = {
            {QStringLiteral("caf?.bmp"), kLatin1BmpText, QSize(3, 2)},
            {QStringLiteral("caf\u00E9.bmp"), QStringLiteral("caf\u00E9.bmp"), QSize(5, 4)}};
        for (const Case& c : cases) {
            const QModelIndex item = itemShowing(list, c.shown);
            QVERIFY2(item.isValid(), qPrintable(c.shown));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(item).center());
            QCOMPARE(list.FileName(), c.name);
            gb::TextBox path;
            gb::SelectedFilePath(list, path);
            QCOMPARE(path.text(), QStringLiteral("C:\\PICS\\") + c.name);
            QCOMPARE(pictureSize(path.text()), c.size);
        }
    }

    // The folder list shows a Latin-1 folder with '?' and opens it; the
    // drive list labels a drive on such a folder the same way.
    void folderAndDriveListsOpenLatin1Folders() {
        TempPrefix prefix;
        writePictures(prefix);
        const fs::path disk = prefix.prefix() / "Disque d\xE9marrage";
        fs::create_directories(disk);
        prefix.link(QStringLiteral("e:"), disk);

        gb::DirList dirs;
        dirs.resize(300, 300);
        dirs.show();
        QVERIFY(dirs.setPath(QStringLiteral("C:\\PICS")));
        QModelIndex item;
        for (int row = 0; row < dirs.count(); ++row)
            if (gbtest::rowText(&dirs, row).trimmed() == QLatin1String("d?j?"))
                item = dirs.model()->index(row, 0);
        QVERIFY(item.isValid());
        doubleClick(dirs, item);
        QCOMPARE(dirs.Path(), QStringLiteral("C:\\PICS\\") + kLatin1FolderText);

        gb::FileList files;
        files.setPath(dirs.Path());
        QCOMPARE(files.count(), 1);
        files.setListIndex(0);
        QCOMPARE(pictureSize(gb::joinFolderAndFile(files.Path(), files.FileName())), QSize(7, 6));

        gb::DriveList drives;
        QVERIFY(drives.findText(QStringLiteral("e:  [Disque d?marrage]")) >= 0);
    }

    // Windows paths and host paths map onto each other without losing a
    // byte, and a name typed in another case still finds the Latin-1 file.
    void windowsPathsReachTheSameBytes_data() {
        QTest::addColumn<QString>("windowsPath");
        QTest::addColumn<QByteArray>("relative"); // below drive_c
        QTest::newRow("as listed")
            << "C:\\PICS\\" + kLatin1BmpText << QByteArray("PICS/caf\xE9.bmp");
        QTest::newRow("other case")
            << "c:\\pics\\CAF" + esc(0xE9) + ".BMP" << QByteArray("PICS/caf\xE9.bmp");
        QTest::newRow("utf-8 namesake")
            << QStringLiteral("C:\\PICS\\CAF\u00C9.BMP") << QByteArray("PICS/caf\xC3\xA9.bmp");
        QTest::newRow("inside a latin-1 folder")
            << "C:\\PICS\\D" + esc(0xE9) + "J" + esc(0xE0) + "\\vieux.bmp"
            << QByteArray("PICS/d\xE9j\xE0/VIEUX.BMP");
        QTest::newRow("new file keeps its bytes")
            << "C:\\PICS\\n" + esc(0xE9) + ".sys" << QByteArray("PICS/n\xE9.sys");
    }
    void windowsPathsReachTheSameBytes() {
        QFETCH(QString, windowsPath);
        QFETCH(QByteArray, relative);
        TempPrefix prefix;
        writePictures(prefix);
        const gb::DriveMap drives = gb::DriveMap::system();
        const auto host = drives.toHost(windowsPath);
        QVERIFY2(host, qPrintable(host.reason()));
        const fs::path want = prefix.driveC() / relative.toStdString();
        QCOMPARE(bytesOf(host->native()), bytesOf(want.native()));
        const auto back = drives.toWindows(want);
        QVERIFY2(back, qPrintable(back.reason()));
        QCOMPARE(bytesOf(drives.toHost(*back)->native()), bytesOf(want.native()));
    }

    // On a drive whose folder has a Latin-1 name, the setting line is
    // written and read there, and a logo copy takes a Latin-1 source over a
    // destination with a Latin-1 name, leaving nothing else behind.
    void settingAndLogoCopyOnLatin1Names() {
        TempPrefix prefix;
        const fs::path disk = prefix.prefix() / "Disque d\xE9marrage";
        writeHost(disk / "WINDOWS" / "logo\xE9.sys", "old logo");
        writeHost(disk / kLatin1Bmp, gbtest::solidBmp(QSize(3, 2), Qt::red));
        prefix.link(QStringLiteral("c:"), disk);
        const gb::Files files = gb::Files::system();

        QVERIFY(files.writeLine(QStringLiteral("c:\\windir.cfg"), QStringLiteral("C:\\WINDOWS")));
        QCOMPARE(readHost(disk / "windir.cfg"), QByteArray("C:\\WINDOWS\r\n"));
        const gb::Expected<QString> line = files.readFirstLine(QStringLiteral("C:\\WINDIR.CFG"));
        QVERIFY2(line, qPrintable(line.reason()));
        QCOMPARE(*line, QStringLiteral("C:\\WINDOWS"));

        const QString logo = "C:\\WINDOWS\\LOGO" + esc(0xE9) + ".SYS";
        const gb::Status copied = files.copyReplacing("c:\\" + kLatin1BmpText, logo);
        QVERIFY2(copied, qPrintable(copied.reason()));
        QCOMPARE(readHost(disk / "WINDOWS" / "logo\xE9.sys"), readHost(disk / kLatin1Bmp));
        const gb::Expected<QByteArray> read = files.readAll(logo, 1 << 20);
        QVERIFY2(read, qPrintable(read.reason()));
        QCOMPARE(*read, readHost(disk / kLatin1Bmp));
        QList<QByteArray> names;
        for (const auto& e : fs::directory_iterator(disk / "WINDOWS"))
            names << bytesOf(e.path().filename().native());
        QCOMPARE(names, QList<QByteArray>{QByteArray("logo\xE9.sys")});
    }

    // Each media device opens a file whose name has a Latin-1 byte, as it
    // was listed: wave, MIDI and video by path, a CD image through its
    // drive link.
    void mediaDevicesOpenLatin1Names_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<qint64>("lengthMs");
        QTest::newRow("waveaudio") << "waveaudio" << qint64(500);
        QTest::newRow("sequencer") << "sequencer" << gbtest::kMidiFormat0Ms;
        QTest::newRow("avivideo") << "avivideo" << qint64(1000);
        QTest::newRow("cdaudio") << "cdaudio" << qint64(3000);
    }
    void mediaDevicesOpenLatin1Names() {
        QFETCH(QString, device);
        QFETCH(qint64, lengthMs);
        TempPrefix prefix;
        // Made under plain names (the helpers take text), then moved.
        const fs::path work = prefix.driveC() / "work";
        const fs::path media = prefix.driveC() / "M\xC9"
                                                 "DIA";
        fs::create_directories(work);
        fs::create_directories(media);
        const QString workText = QString::fromStdString(work.string());
        fs::path made;
        if (device == QLatin1String("waveaudio")) {
            made = work / "plain.wav";
            QVERIFY(gbtest::writeWave(workText + "/plain.wav", SF_FORMAT_PCM_16, 8000, 1, 4000));
        } else if (device == QLatin1String("sequencer")) {
            made = work / "plain.mid";
            writeHost(made, gbtest::midiFormat0());
        } else if (device == QLatin1String("avivideo")) {
            made =
                gbtest::writeMsRleAvi(workText, QStringLiteral("plain.avi"), 10, 10).toStdString();
        } else {
            const gbtest::CdImage image = gbtest::writeCdImage(work, QStringLiteral("plain"), {3});
            fs::rename(image.bin, media / "chanson \xE9t\xE9.bin");
            made = image.cue;
        }
        QVERIFY(fs::exists(made));
        const std::string name =
            device == QLatin1String("cdaudio") ? "chanson \xE9t\xE9.cue" : "chanson \xE9t\xE9";
        fs::rename(made, media / name);
        if (device == QLatin1String("cdaudio"))
            prefix.link(QStringLiteral("d::"), media / name);

        const QString windowsPath =
            "C:\\M" + esc(0xC9) + "DIA\\chanson " + esc(0xE9) + "t" + esc(0xE9);
        auto player = gb::createDeviceFor(device, windowsPath);
        QVERIFY(player);
        QCOMPARE(player->type(), device);
        const gb::Status s = player->open(windowsPath);
        if (!s && s.reason() == gb::missingSoundFontMessage())
            QSKIP("no General MIDI SoundFont installed");
        QVERIFY2(s, qPrintable(s.reason()));
        QVERIFY2(qAbs(player->lengthMs() - lengthMs) <= 50,
                 qPrintable(QString::number(player->lengthMs())));
        player->close();
    }

    // A SoundFont in a folder whose name is not UTF-8 is found and loaded.
    void soundFontInALatin1Folder() {
        const gb::Expected<QString> installed = gb::findSoundFont();
        if (!installed)
            QSKIP("no General MIDI SoundFont installed");
        TempPrefix prefix;
        const fs::path font = prefix.prefix() / "Polices \xE9t\xE9" / "GM.sf2";
        fs::create_directories(font.parent_path());
        std::error_code ec;
        fs::create_hard_link(gb::hostPathFromText(*installed), font, ec);
        if (ec)
            QVERIFY(fs::copy_file(gb::hostPathFromText(*installed), font, ec));
        const QString fontText = gb::hostPathText(fs::canonical(font));
        gb::setSoundFontCandidatesForTesting(QStringList{fontText});
        const auto restore =
            qScopeGuard([] { gb::setSoundFontCandidatesForTesting(std::nullopt); });
        const gb::Expected<QString> found = gb::findSoundFont();
        QVERIFY2(found, qPrintable(found.reason()));
        QCOMPARE(*found, fontText);
        writeHost(prefix.driveC() / "song.mid", gbtest::midiFormat0());
        auto player = gb::createSequencerDevice();
        const gb::Status s = player->open(QStringLiteral("C:\\SONG.MID"));
        QVERIFY2(s, qPrintable(s.reason()));
    }
};

QTEST_MAIN(TestHostNames)
#include "test_host_names.moc"
