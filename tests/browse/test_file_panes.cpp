// The browsing blocks: drive -> folder -> file lists, the page patterns, and
// the chosen file's full path in the page's path field.
#include "browse/file_panes.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/widgets.h"

#include <QTest>

namespace fs = std::filesystem;
using namespace gbtest;

// Starts the real application through Form5::Form_Load inside a temporary prefix whose drive C
// holds a small media tree, then checks the four browsing blocks of the main window. init builds a
// fresh prefix, scripted dialogs and files before each test, and cleanup undoes them in reverse.
// Two data-driven tests call joinFolderAndFile and FilePattern directly. The others click and
// press keys on the real list widgets and compare folder paths, listed names, path fields and the
// messages the scripted dialogs recorded.
class TestFilePanes : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPrefix> prefix_;
    // Rebuilt for each test so that message counts start at zero; startIn passes it to Form5 by
    // reference.
    std::unique_ptr<ScriptedDialogs> dialogs_;
    fs::path oldCwd_;

    // Setting the working directory first is what makes the lists open on that folder (Dir1 shows
    // C:\Media). Form_Load returns nullptr when start-up fails, so every caller checks the form
    // with QVERIFY before using it.
    std::unique_ptr<gb::Form1> startIn(const QString& folder) {
        fs::current_path(prefix_->driveC() / folder.toStdString());
        return gb::Form5(gb::Files::system(), *dialogs_).Form_Load();
    }

private slots:
    void init() {
        oldCwd_ = fs::current_path();
        prefix_ = std::make_unique<TempPrefix>();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        // A readable setting file means EnsureSetting succeeds on its first read and never asks
        // through inputBox.
        prefix_->writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        // Mixed-case extensions test case-blind matching, and notes.txt belongs to no page. file2
        // and file10 test that numbers sort by value, Sub/inner.bmp lies one level down, and
        // ROOT.BMP is the only picture at the root.
        for (const char* f : {"Media/cat.bmp", "Media/DOG.Dib", "Media/song.mid", "Media/tune.RMI",
                              "Media/beep.wav", "Media/clip.avi", "Media/film.mov",
                              "Media/notes.txt", "Media/Sub/inner.bmp", "Media/file10.bmp",
                              "Media/file2.bmp", "ROOT.BMP"})
            prefix_->writeC(QString::fromLatin1(f), "x");
        // Its name matches the picture mask, yet File1 must not list it: four entries are
        // expected, not five.
        fs::create_directories(prefix_->driveC() / "Media" / "x.bmp"); // a folder, not a file
    }
    // The working directory is restored before the prefix is destroyed, so the process no longer
    // stands inside the folders being removed.
    void cleanup() {
        fs::current_path(oldCwd_);
        dialogs_.reset();
        prefix_.reset();
    }

    // A folder path and a file name are joined by exactly one backslash.
    void selectedFilePath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("full");
        // A root folder already ends in a backslash, so none is added: "C:\" plus "CAT.BMP" gives
        // "C:\CAT.BMP".
        QTest::newRow("root") << "C:\\" << "CAT.BMP" << "C:\\CAT.BMP";
        QTest::newRow("folder") << "C:\\WINDOWS" << "SETUP.BMP" << "C:\\WINDOWS\\SETUP.BMP";
        // An empty name still gets the separator, leaving a trailing backslash.
        QTest::newRow("nothing selected") << "C:\\PICS" << "" << "C:\\PICS\\";
        QTest::newRow("root, nothing selected") << "C:\\" << "" << "C:\\";
    }
    void selectedFilePath() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, full);
        QCOMPARE(gb::joinFolderAndFile(folder, name), full);
    }

    // Patterns are ";"-separated masks compared without regard to case.
    void patterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        const QString image = QStringLiteral("*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR");
        QTest::newRow("lower case bmp") << image << "cat.bmp" << true;
        QTest::newRow("mixed case dib") << image << "Dog.Dib" << true;
        QTest::newRow("not a picture") << image << "cat.bmp.txt" << false;
        QTest::newRow("no extension") << image << "BMP" << false;
        QTest::newRow("music") << "*.MID;*.RMI" << "song.mid" << true;
        QTest::newRow("music is not sound") << "*.WAV" << "song.mid" << false;
        QTest::newRow("star dot star takes names without dot") << "*.*" << "README" << true;
        QTest::newRow("question mark") << "A?.TXT" << "ab.txt" << true;
        QTest::newRow("question mark is one letter") << "A?.TXT" << "abc.txt" << false;
        QTest::newRow("regex characters are literal") << "*.B+P" << "a.bbp" << false;
        QTest::newRow("regex characters match themselves") << "*.B+P" << "a.B+p" << true;
        QTest::newRow("mixed masks") << "*.TXT;A*" << "abc.doc" << true;
        QTest::newRow("ending is the whole ending") << "*.BMP" << "a.xbmp" << false;
        QTest::newRow("non-ascii name") << "*.BMP" << "été.BMP" << true;
    }
    void patterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        const gb::FilePattern compiled(pattern);
        QCOMPARE(compiled.matches(name), matches);
        // The same mask is checked through the std::string_view overload. For the non-ASCII row
        // that overload receives UTF-8 bytes.
        QCOMPARE(compiled.matches(std::string_view(name.toStdString())), matches);
    }

    // Each page lists its own formats, sorted as a user expects, and never
    // a folder.
    void pagesListTheirFormats() {
        auto form = startIn(QStringLiteral("Media"));
        QVERIFY(form);
        QCOMPARE(form->Dir1->Path(), QStringLiteral("C:\\Media"));
        // "file2" comes before "file10", so numbers sort by value. cat before DOG shows that case
        // is ignored.
        QCOMPARE(texts(form->File1), QStringList({"cat.bmp", "DOG.Dib", "file2.bmp", "file10.bmp"}));
        QCOMPARE(texts(form->File2), QStringList({"song.mid", "tune.RMI"}));
        QCOMPARE(texts(form->File3), QStringList({"beep.wav"}));
        QCOMPARE(texts(form->File4), QStringList({"clip.avi", "film.mov"}));
        // No file has been chosen at start-up, so the path field stays empty.
        QCOMPARE(form->Text1->Text(), QString());
    }

    // Enter and a double-click write the same full path; other keys do nothing.
    void enterAndDoubleClickChoose() {
        auto form = startIn(QStringLiteral("Media"));
        QVERIFY(form);
        // Tab 1 is the music page, whose list is File2 and whose path field is Text2.
        form->SSTab1->setTab(1);
        const int row = rowOf(form->File2, QStringLiteral("tune.RMI"));
        clickRow(form->File2, row);
        // Neither a letter nor Escape writes the path field; the check on the next lines confirms
        // this.
        QTest::keyClick(form->File2, Qt::Key_A);
        QTest::keyClick(form->File2, Qt::Key_Escape);
        QCOMPARE(form->Text2->Text(), QString());
        QTest::keyClick(form->File2, Qt::Key_Return);
        QCOMPARE(form->Text2->Text(), QStringLiteral("C:\\Media\\tune.RMI"));
        // Cleared so that the double-click has to write the path again on its own.
        form->Text2->setText(QString());
        doubleClickRow(form->File2, row);
        QCOMPARE(form->Text2->Text(), QStringLiteral("C:\\Media\\tune.RMI"));
        // The other blocks are left alone.
        QCOMPARE(form->Text1->Text(), QString());
        QCOMPARE(form->Text3->Text(), QString());
        QCOMPARE(form->Text4->Text(), QString());
    }

    // Opening a folder lists it; the path field keeps the file chosen
    // before, and the other pages stay where they were.
    void openingAFolderKeepsThePathField() {
        auto form = startIn(QStringLiteral("Media"));
        QVERIFY(form);
        form->SSTab1->setTab(2);
        clickRow(form->File3, 0);
        QTest::keyClick(form->File3, Qt::Key_Enter);
        QCOMPARE(form->Text3->Text(), QStringLiteral("C:\\Media\\beep.wav"));
        // Sub holds only a picture, so the sound list File3 becomes empty there.
        doubleClickRow(form->Dir3, rowOf(form->Dir3, QStringLiteral("Sub")));
        QCOMPARE(form->Dir3->Path(), QStringLiteral("C:\\Media\\Sub"));
        QCOMPARE(texts(form->File3), QStringList());
        QCOMPARE(form->Text3->Text(), QStringLiteral("C:\\Media\\beep.wav"));
        QCOMPARE(form->Dir1->Path(), QStringLiteral("C:\\Media"));
        // Up to the root: a file there gets a single backslash.
        form->SSTab1->setTab(0);
        // The parent row in the folder list is labelled with the root path itself.
        doubleClickRow(form->Dir1, rowOf(form->Dir1, QStringLiteral("C:\\")));
        QCOMPARE(form->Dir1->Path(), QStringLiteral("C:\\"));
        QCOMPARE(texts(form->File1), QStringList({"ROOT.BMP"}));
        clickRow(form->File1, 0);
        QTest::keyClick(form->File1, Qt::Key_Return);
        QCOMPARE(form->Text1->Text(), QStringLiteral("C:\\ROOT.BMP"));
    }

    // Choosing another drive refreshes the folder list, then the file list.
    void driveChangeFollows() {
        const fs::path other = prefix_->prefix() / "drive_e";
        fs::create_directories(other);
        QFile f(QString::fromStdString((other / "E.BMP").string()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The drive letter e: is mapped onto the folder made above, which holds a single picture.
        prefix_->link(QStringLiteral("e:"), other);
        auto form = startIn(QStringLiteral("Media"));
        QVERIFY(form);
        form->Drive1->refreshDrives();
        form->Drive1->setDrive(QStringLiteral("e:"));
        QCOMPARE(form->Dir1->Path(), QStringLiteral("E:\\"));
        QCOMPARE(texts(form->File1), QStringList({"E.BMP"}));
        // Only the first page follows the drive change; Dir2 keeps C:\Media.
        QCOMPARE(form->Dir2->Path(), QStringLiteral("C:\\Media"));
    }

    // A drive that cannot be read is named in a message and the drive list
    // goes back to the drive it showed before.
    void driveNotReady() {
        // This test never creates the link's target folder.
        prefix_->link(QStringLiteral("e:"), prefix_->prefix() / "empty-drive");
        auto form = startIn(QStringLiteral("Media"));
        QVERIFY(form);
        form->Drive1->refreshDrives();
        form->Drive1->setDrive(QStringLiteral("e:"));
        QCOMPARE(dialogs_->count("message"), 1);
        QVERIFY(dialogs_->shown.last().prompt.contains(QStringLiteral("E:")));
        // After the one message, the drive list reverts to c:, and the folder and four-picture
        // file lists are unchanged.
        QCOMPARE(form->Drive1->Drive(), QStringLiteral("c:"));
        QCOMPARE(form->Dir1->Path(), QStringLiteral("C:\\Media"));
        QCOMPARE(texts(form->File1).size(), 4);
    }
};

// Supplies main, which creates the application object and runs every private slot, with init and
// cleanup around each test.
QTEST_MAIN(TestFilePanes)
#include "test_file_panes.moc"
