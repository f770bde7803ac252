// Files handed to the program from outside (named at start, passed on by a
// second start, dropped onto the window) open on their pages as if the user
// had chosen them in the page's lists and pressed Enter.
#include "browse/picture_request.h"
#include "media/mci_control.h"
#include "platform/devices/audio_output.h"
#include "platform/devices/soundfont.h"
#include "platform/host_names.h"
#include "shell/main_window.h"
#include "shell/open_files.h"
#include "support/media_fixtures.h"
#include "support/solid_bmp.h"
#include "support/test_env.h"
#include "support/video_clips.h"

#include <sndfile.h>
#include <unistd.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;

namespace {

// A media page's controls, by tab.
struct PageControls {
    gb::DriveList* drive;
    gb::DirList* dir;
    gb::FileList* file;
    gb::TextBox* path;
    gb::MciControl* mci; // nullptr on the Image page
};

PageControls pageControls(gb::Form1& f, int tab) {
    switch (tab) {
    case 0:
        return {f.Drive1, f.Dir1, f.File1, f.Text1, nullptr};
    case 1:
        return {f.Drive2, f.Dir2, f.File2, f.Text2, f.MMControl3};
    case 2:
        return {f.Drive3, f.Dir3, f.File3, f.Text3, f.MMControl2};
    default:
        return {f.Drive4, f.Dir4, f.File4, f.Text4, f.MMControl1};
    }
}

// A host path as a Windows path on Z:, spelled out independently of the
// drive mapping.
QString onZ(const fs::path& host) {
    QString text = QStringLiteral("Z:") + gb::hostPathText(host);
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text;
}

bool waitForPictures() {
    return QTest::qWaitFor([] { return !gb::PictureRequest::anyBusy(); }, 30000);
}

const QString kLatin1Picture = QStringLiteral("d") + QChar(0xDCE9) + QStringLiteral("j") +
                               QChar(0xDCE0) + QStringLiteral(".bmp");

} // namespace

class TestOpenFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // A file goes to the page that lists its kind; the page's drive, folder
    // and file lists move to it, and the page's open action runs as on
    // Enter: a picture is previewed and opened in the full-size view, a
    // song, sound or clip plays. The path field holds an ordinary Windows
    // path, wherever the file was and however its name was spelled.
    void opensOnItsPage_data();
    void opensOnItsPage();
    // A file on a drive mapped after the window opened is found on it: the
    // drive list learns the new drive.
    void driveMappedLater();
    // With several files each opens on its own page, and the page of the
    // last one is shown.
    void severalFilesLastPageShown_data();
    void severalFilesLastPageShown();
    // A file that cannot be opened gets one message naming it and the
    // reason, and the file after it still opens.
    void failureIsExplainedAndOthersOpen_data();
    void failureIsExplainedAndOthersOpen();
    // Local files dropped onto the window open as if handed over at start;
    // a drag of anything else, or one that offers no copy, is refused and
    // opens nothing.
    void dropOpensLocalFiles_data();
    void dropOpensLocalFiles();

private:
    fs::path root() const { return fs::canonical(prefix_->prefix()); }
    QString host(const QString& belowRoot) const {
        return gb::hostPathText(root()) + QLatin1Char('/') + belowRoot;
    }
    void checkOpened(int tab, const QString& windowsPath);

    std::unique_ptr<gbtest::ScopedScreen> screen_;
    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<gb::Form1> form_;
    ScriptedDialogs dialogs_;
    bool soundFont_ = false;
};

void TestOpenFiles::initTestCase() {
    gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
    soundFont_ = gb::findSoundFont().ok();
}

// Files on C:, on Z: (outside every other drive) and on D:, a drive whose
// link points at a link to the real folder.
void TestOpenFiles::init() {
    screen_ = std::make_unique<gbtest::ScopedScreen>(1024, 768);
    prefix_ = std::make_unique<TempPrefix>();
    const fs::path r = root();
    prefix_->writeC(QStringLiteral("PICS/Cat.bmp"), gbtest::solidBmp(QSize(40, 30), Qt::red));
    prefix_->writeC(QStringLiteral("PICS/Dog.bmp"), gbtest::solidBmp(QSize(20, 20), Qt::blue));
    prefix_->writeC(QStringLiteral("MEDIA/Song.mid"), gbtest::midiFormat0());
    prefix_->writeC(QStringLiteral("MEDIA/notes.txt"), "milk, eggs\r\n");
    std::ofstream(r / "drive_c" / "PICS" / "d\xE9j\xE0.bmp", std::ios::binary)
        << gbtest::solidBmp(QSize(10, 10), Qt::green).toStdString();
    fs::create_directories(r / "outside");
    QVERIFY(gbtest::writeWave(gb::hostPathText(r / "outside" / "Tone.WAV"), SF_FORMAT_PCM_16, 22050,
                              1, 22050));
    fs::create_directories(r / "real");
    QVERIFY(!gbtest::writeMsRleAvi(gb::hostPathText(r / "real"), QStringLiteral("Clip.avi"), 30, 10)
                 .isEmpty());
    fs::create_directory_symlink(r / "real", r / "linked");
    prefix_->link(QStringLiteral("d:"), r / "linked");
    form_ = std::make_unique<gb::Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    dialogs_.shown.clear();
}

void TestOpenFiles::cleanup() {
    form_.reset();
    QTest::qWait(20); // let closed video windows go
    prefix_.reset();
    screen_.reset();
}

// The page is shown with its lists on the file, the path field holds its
// Windows path, and the page's open action has run on it.
void TestOpenFiles::checkOpened(int tab, const QString& windowsPath) {
    const PageControls page = pageControls(*form_, tab);
    const qsizetype slash = windowsPath.lastIndexOf(QLatin1Char('\\'));
    QCOMPARE(page.drive->Drive(), windowsPath.left(2).toLower());
    QCOMPARE(page.dir->Path(), windowsPath.left(slash == 2 ? 3 : slash));
    QCOMPARE(page.file->Path(), page.dir->Path());
    QCOMPARE(page.file->FileName(), windowsPath.mid(slash + 1));
    QVERIFY(page.file->currentIndex().isValid() &&
            page.file->selectionModel()->isSelected(page.file->currentIndex()));
    QCOMPARE(page.path->Text(), windowsPath);
    if (tab == 0) {
        QVERIFY(waitForPictures());
        QVERIFY(form_->Image2->Picture()); // preview
        QVERIFY(form_->Image3->Picture()); // high-resolution full-size view
        QCOMPARE(form_->Width(), 11230);   // the view beside the pages
        QVERIFY(form_->LCM->isEnabled());
    } else {
        QCOMPARE(page.mci->FileName(), windowsPath);
        QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModePlay));
    }
}

void TestOpenFiles::opensOnItsPage_data() {
    QTest::addColumn<QString>("given"); // below the prefix
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("windows"); // "<z>" is the prefix on Z:
    QTest::newRow("picture on C:") << "drive_c/PICS/Cat.bmp" << 0 << "C:\\PICS\\Cat.bmp";
    QTest::newRow("picture named in other letter case")
        << "drive_c/pics/CAT.BMP" << 0 << "C:\\PICS\\Cat.bmp";
    QTest::newRow("picture whose name is not UTF-8")
        << "drive_c/PICS/" + kLatin1Picture << 0 << "C:\\PICS\\" + kLatin1Picture;
    QTest::newRow("song") << "drive_c/MEDIA/Song.mid" << 1 << "C:\\MEDIA\\Song.mid";
    QTest::newRow("sound on Z:") << "outside/Tone.WAV" << 2 << "<z>\\outside\\Tone.WAV";
    QTest::newRow("clip on a linked drive, through the link")
        << "linked/Clip.avi" << 3 << "D:\\Clip.avi";
    QTest::newRow("clip on a linked drive, through its target")
        << "real/Clip.avi" << 3 << "D:\\Clip.avi";
}

void TestOpenFiles::opensOnItsPage() {
    QFETCH(QString, given);
    QFETCH(int, tab);
    QFETCH(QString, windows);
    if (tab == 1 && !soundFont_)
        QSKIP("No General MIDI SoundFont is installed");
    windows.replace(QStringLiteral("<z>"), onZ(root()));
    gb::openHostFiles(*form_, {host(given)});
    QCOMPARE(form_->SSTab1->Tab(), tab);
    checkOpened(tab, windows);
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestOpenFiles::driveMappedLater() {
    const fs::path late = root() / "late";
    fs::create_directories(late);
    QVERIFY(
        gbtest::writeWave(gb::hostPathText(late / "Bell.wav"), SF_FORMAT_PCM_16, 22050, 1, 22050));
    prefix_->link(QStringLiteral("e:"), late);
    gb::openHostFiles(*form_, {host(QStringLiteral("late/Bell.wav"))});
    QCOMPARE(form_->SSTab1->Tab(), 2);
    checkOpened(2, QStringLiteral("E:\\Bell.wav"));
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestOpenFiles::severalFilesLastPageShown_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<QStringList>("windows");
    QTest::newRow("picture, song, sound")
        << QStringList{"drive_c/PICS/Cat.bmp", "drive_c/MEDIA/Song.mid", "outside/Tone.WAV"}
        << QList<int>{0, 1, 2}
        << QStringList{"C:\\PICS\\Cat.bmp", "C:\\MEDIA\\Song.mid", "<z>\\outside\\Tone.WAV"};
    QTest::newRow("sound, song, picture")
        << QStringList{"outside/Tone.WAV", "drive_c/MEDIA/Song.mid", "drive_c/PICS/Cat.bmp"}
        << QList<int>{2, 1, 0}
        << QStringList{"<z>\\outside\\Tone.WAV", "C:\\MEDIA\\Song.mid", "C:\\PICS\\Cat.bmp"};
    // Two pictures: the second is the one selected and shown.
    QTest::newRow("two pictures") << QStringList{"drive_c/PICS/Cat.bmp", "drive_c/PICS/Dog.bmp"}
                                  << QList<int>{-1, 0} << QStringList{"", "C:\\PICS\\Dog.bmp"};
}

void TestOpenFiles::severalFilesLastPageShown() {
    QFETCH(QStringList, given);
    QFETCH(QList<int>, tabs);
    QFETCH(QStringList, windows);
    if (tabs.contains(1) && !soundFont_)
        QSKIP("No General MIDI SoundFont is installed");
    QStringList hostPaths;
    for (const QString& g : given)
        hostPaths << host(g);
    gb::openHostFiles(*form_, hostPaths);
    QCOMPARE(form_->SSTab1->Tab(), tabs.last());
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i] < 0)
            continue;
        checkOpened(tabs[i], QString(windows[i]).replace(QStringLiteral("<z>"), onZ(root())));
        if (QTest::currentTestFailed())
            return;
    }
    if (given.last().endsWith(QLatin1String("Dog.bmp")))
        QCOMPARE(form_->Image3->Picture()->pixelSize(), QSize(20, 20)); // not Cat's 40 x 30
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestOpenFiles::failureIsExplainedAndOthersOpen_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shownName"); // how the message names it, below the prefix
    QTest::addColumn<QString>("reason");
    QTest::newRow("another kind")
        << "drive_c/MEDIA/notes.txt"
        << "drive_c/MEDIA/notes.txt"
        << "Image (BMP, DIB, WMF, EMF, ICO, CUR), Music (MID, RMI), Sound (WAV), "
           "Video (AVI, MOV)";
    QTest::newRow("missing") << "drive_c/PICS/Gone.bmp"
                             << "drive_c/PICS/Gone.bmp"
                             << "does not exist";
    QTest::newRow("missing, name not UTF-8") << "drive_c/PICS/caf" + QString(QChar(0xDCE9)) + ".wav"
                                             << "drive_c/PICS/caf?.wav"
                                             << "does not exist";
    QTest::newRow("a folder") << "drive_c/Album.mid"
                              << "drive_c/Album.mid"
                              << "folder";
    QTest::newRow("a pipe") << "drive_c/Pipe.wav"
                            << "drive_c/Pipe.wav"
                            << "pipe";
    QTest::newRow("not to be read") << "drive_c/Locked.bmp"
                                    << "drive_c/Locked.bmp"
                                    << "Permission denied";
}

void TestOpenFiles::failureIsExplainedAndOthersOpen() {
    QFETCH(QString, given);
    QFETCH(QString, shownName);
    QFETCH(QString, reason);
    fs::create_directories(root() / "drive_c" / "Album.mid");
    QVERIFY(gbtest::makeSpecialFile(root() / "drive_c" / "Pipe.wav", gbtest::Special::Pipe));
    const fs::path locked =
        prefix_->writeC(QStringLiteral("Locked.bmp"), gbtest::solidBmp(QSize(4, 4), Qt::red));
    fs::permissions(locked, fs::perms::none);
    if (given.endsWith(QLatin1String("Locked.bmp")) && ::access(locked.c_str(), R_OK) == 0)
        QSKIP("This user reads every file");

    gb::openHostFiles(*form_, {host(given), host(QStringLiteral("drive_c/PICS/Cat.bmp"))});
    QCOMPARE(dialogs_.count(QStringLiteral("message")), 1);
    const QString prompt = dialogs_.shown.first().prompt;
    QVERIFY2(prompt.contains(QLatin1Char('"') + host(shownName) + QLatin1Char('"')),
             qPrintable(prompt));
    QVERIFY2(prompt.contains(reason), qPrintable(prompt));
    QCOMPARE(form_->SSTab1->Tab(), 0);
    checkOpened(0, QStringLiteral("C:\\PICS\\Cat.bmp"));
}

void TestOpenFiles::dropOpensLocalFiles_data() {
    QTest::addColumn<QStringList>("urls"); // "<root>" is the prefix folder
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("taken");
    const QString sound = QStringLiteral("file://<root>/outside/Tone.WAV");
    const QString picture = QStringLiteral("file://<root>/drive_c/PICS/Cat.bmp");
    QTest::newRow("two local files")
        << QStringList{picture, sound} << int(Qt::CopyAction | Qt::MoveAction) << true;
    QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.org/Cat.bmp")}
                                   << int(Qt::CopyAction) << false;
    QTest::newRow("local files and a web address")
        << QStringList{picture, QStringLiteral("https://example.org/Cat.bmp")}
        << int(Qt::CopyAction) << false;
    // Taking it as a move would let the file manager delete the files.
    QTest::newRow("move offered only")
        << QStringList{picture, sound} << int(Qt::MoveAction) << false;
}

void TestOpenFiles::dropOpensLocalFiles() {
    QFETCH(QStringList, urls);
    QFETCH(int, actions);
    QFETCH(bool, taken);
    QList<QUrl> list;
    for (const QString& u : urls)
        list << QUrl(QString(u).replace(QStringLiteral("<root>"), gb::hostPathText(root())));
    QMimeData data;
    data.setUrls(list);
    const QPoint at(form_->width() / 2, form_->height() / 2);
    const auto possible = Qt::DropActions(actions);

    QDragEnterEvent enter(at, possible, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form_.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent drop(at, possible, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form_.get(), &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (taken) {
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
    }
    QCoreApplication::processEvents(); // the files open once the drop is over
    QVERIFY(dialogs_.shown.isEmpty());
    if (!taken) {
        QVERIFY(form_->Text1->Text().isEmpty());
        QCOMPARE(form_->MMControl2->Mode(), int(gb::MciControl::ModeNotOpen));
        return;
    }
    QCOMPARE(form_->SSTab1->Tab(), 2);
    // A drag over any control reaches the window: no control takes drops of its own.
    for (const QWidget* w : form_->findChildren<QWidget*>())
        QVERIFY2(!w->isVisibleTo(form_.get()) || !w->acceptDrops(), qPrintable(w->objectName()));
    checkOpened(0, QStringLiteral("C:\\PICS\\Cat.bmp"));
    checkOpened(2, onZ(root()) + QStringLiteral("\\outside\\Tone.WAV"));
}

QTEST_MAIN(TestOpenFiles)
#include "test_open_files.moc"
