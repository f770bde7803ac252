// The folder and file lists as controls: which entries they show, in which
// order, and how the selection behaves when the rows are replaced or walked
// with the keyboard.
#include "platform/controls/file_lists.h"
#include "platform/host_names.h"
#include "support/test_env.h"
#include "support/widgets.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace gbtest;

class TestFileLists : public QObject {
    Q_OBJECT

private slots:
    // Names sort as a user reads them: letters without regard to case,
    // numbers by value, names equal in those terms by their exact text.
    void sortOrder_data() {
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers by value") << QStringList{"file2.bmp", "file10.bmp", "file100.bmp"};
        QTest::newRow("letters without case") << QStringList{"apple", "Banana", "cherry", "DATE"};
        QTest::newRow("same but for case, upper first") << QStringList{"ABC", "Abc", "abc"};
        QTest::newRow("leading zeros, then exact text")
            << QStringList{"a0", "a01", "a1", "a001x", "a1x", "a2", "a010"};
        QTest::newRow("digits against signs and letters")
            << QStringList{"a", "a 1", "a!", "a1", "a9", "a10", "a_", "ab"};
        QTest::newRow("long numbers") << QStringList{
            "v9", "v99999999999999999998", "v99999999999999999999", "v100000000000000000000"};
        QTest::newRow("accented letters after ascii") << QStringList{
            "cafe", "cafz1", QStringLiteral("CAF\u00C9"), QStringLiteral("caf\u00E9")};
        QTest::newRow("kelvin sign is k")
            << QStringList{"j", QStringLiteral("\u212A1"), "k2", QStringLiteral("\u212A3"), "l"};
        QTest::newRow("escaped bytes after letters") << QStringList{
            "cafe.bmp", gb::decodeHostName("caf\xE9.bmp"), QStringLiteral("caf\uFFFD")};
        QTest::newRow("digits of another script")
            << QStringList{"a2", QStringLiteral("a\u0663"), "a10", QStringLiteral("a\u0661\u0660")};
    }
    void sortOrder() {
        QFETCH(QStringList, sorted);
        // Every rotation of the list, so no order the input starts in passes by luck.
        for (int shift = 0; shift < sorted.size(); ++shift) {
            QStringList names = sorted.mid(shift) + sorted.mid(0, shift);
            std::reverse(names.begin(), names.end());
            gb::sortNames(names);
            QCOMPARE(names, sorted);
        }
    }

    // The file list shows regular files and links to them; the folder list
    // shows folders and links to them; a dangling link, a pipe or a folder
    // named like a picture is not a file.
    void entriesOfEachKind() {
        TempPrefix prefix;
        const fs::path mix = prefix.driveC() / "MIX";
        fs::create_directories(mix / "FOLDER.BMP");
        prefix.writeC(QStringLiteral("MIX/PLAIN.BMP"), "x");
        fs::create_symlink("PLAIN.BMP", mix / "LINKED.BMP");
        fs::create_symlink("MISSING.BMP", mix / "DANGLING.BMP");
        fs::create_directory_symlink("FOLDER.BMP", mix / "LinkedFolder");
        QCOMPARE(mkfifo((mix / "PIPE.BMP").c_str(), 0600), 0);

        gb::FileList files;
        files.setPattern(QStringLiteral("*.BMP"));
        files.setPath(QStringLiteral("C:\\MIX"));
        QCOMPARE(files.ListError(), QString());
        QCOMPARE(texts(&files), QStringList({"LINKED.BMP", "PLAIN.BMP"}));

        gb::DirList folders;
        QVERIFY(folders.setPath(QStringLiteral("C:\\MIX")));
        QCOMPARE(texts(&folders), QStringList({"C:\\", "MIX", "FOLDER.BMP", "LinkedFolder"}));
    }

    // Listing another folder replaces the rows and clears the selection
    // without a Click; a folder that cannot be read leaves an empty list and
    // says why.
    void refreshClearsTheSelection_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("listed");
        QTest::newRow("fewer files") << "C:\\SMALL" << QStringList{"ONE.BMP"} << true;
        QTest::newRow("same folder again")
            << "C:\\BIG" << QStringList{"a.bmp", "b.bmp", "c.bmp"} << true;
        QTest::newRow("no folder") << "" << QStringList() << true;
        QTest::newRow("missing folder") << "C:\\GONE" << QStringList() << false;
        QTest::newRow("a file, not a folder") << "C:\\BIG\\c.bmp" << QStringList() << false;
    }
    void refreshClearsTheSelection() {
        QFETCH(QString, next);
        QFETCH(QStringList, shown);
        QFETCH(bool, listed);
        TempPrefix prefix;
        for (const char* f : {"BIG/a.bmp", "BIG/b.bmp", "BIG/c.bmp", "SMALL/ONE.BMP"})
            prefix.writeC(QString::fromLatin1(f), "x");
        gb::FileList list;
        list.setPattern(QStringLiteral("*.BMP"));
        list.setPath(QStringLiteral("C:\\BIG"));
        list.setListIndex(2);
        QCOMPARE(list.FileName(), QStringLiteral("c.bmp"));

        QSignalSpy clicks(&list, &gb::FileList::Click);
        list.setPath(next);
        QCOMPARE(texts(&list), shown);
        QCOMPARE(list.count(), int(shown.size()));
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.FileName(), QString());
        QVERIFY(list.selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(list.ListError().isEmpty(), listed);
        // A row beyond the end selects nothing; neither does -1, which
        // raises no Click.
        list.setListIndex(int(shown.size()));
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.FileName(), QString());
        if (!shown.isEmpty()) {
            list.setListIndex(0);
            list.setListIndex(-1);
            QCOMPARE(list.ListIndex(), -1);
            QCOMPARE(list.FileName(), QString());
            QCOMPARE(clicks.count(), 1);
        }
    }

    // Home, End and the arrows move the selection, each move raising Click
    // and KeyDown with the classic key code; Enter raises KeyDown 13 and
    // leaves the selection where it is.
    void keyboardWalksTheRows() {
        TempPrefix prefix;
        const QStringList names{"a.wav", "b.wav", "c.wav", "d.wav"};
        for (const QString& n : names)
            prefix.writeC(QStringLiteral("SOUNDS/") + n, "x");
        gb::FileList list;
        list.setPattern(QStringLiteral("*.WAV"));
        list.setPath(QStringLiteral("C:\\SOUNDS"));
        list.resize(200, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setListIndex(1);

        struct Step {
            Qt::Key key;
            int keyCode, row;
        };
        const Step steps[] = {{Qt::Key_End, 35, 3},  {Qt::Key_Up, 38, 2}, {Qt::Key_Return, 13, 2},
                              {Qt::Key_Home, 36, 0}, {Qt::Key_Up, 38, 0}, {Qt::Key_Down, 40, 1},
                              {Qt::Key_Enter, 13, 1}};
        for (const Step& step : steps) {
            const int before = list.ListIndex();
            QSignalSpy clicks(&list, &gb::FileList::Click);
            QSignalSpy keys(&list, &gb::FileList::KeyDown);
            QTest::keyClick(&list, step.key);
            QCOMPARE(keys.count(), 1);
            QCOMPARE(keys.first().first().toInt(), step.keyCode);
            QCOMPARE(list.ListIndex(), step.row);
            QCOMPARE(list.FileName(), names[step.row]);
            QCOMPARE(clicks.count(), step.row != before ? 1 : 0);
        }
    }

    // The folder list shows the open folder's path from the drive down,
    // each folder one step deeper with the open folder icon, then the
    // subfolders one step below with the closed icon; the open folder is
    // selected, and each row opens the folder it names.
    void folderListShowsThePath() {
        TempPrefix prefix;
        for (const char* f : {"TOP/MID/z10", "TOP/MID/z9", "TOP/MID/Apple", "TOP/MID/beta"})
            fs::create_directories(prefix.driveC() / f);
        gb::DirList folders;
        folders.resize(300, 300);
        folders.show();
        QVERIFY(folders.setPath(QStringLiteral("c:\\top\\mid")));
        QCOMPARE(folders.Path(), QStringLiteral("C:\\TOP\\MID"));
        const QStringList shown{"C:\\",       "  TOP",    "    MID",  "      Apple",
                                "      beta", "      z9", "      z10"};
        QCOMPARE(folders.count(), int(shown.size()));
        const auto look = [&](QStyle::StandardPixmap which) {
            return folders.style()->standardIcon(which).pixmap(16).toImage();
        };
        for (int row = 0; row < shown.size(); ++row) {
            QCOMPARE(rowText(&folders, row), shown[row]);
            const QIcon icon =
                folders.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            QCOMPARE(icon.pixmap(16).toImage(),
                     look(row < 3 ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
        }
        QCOMPARE(folders.currentIndex().row(), 2);
        QVERIFY(folders.selectionModel()->isSelected(folders.currentIndex()));

        struct Open {
            QString row, path;
        };
        const Open opens[] = {{"TOP", "C:\\TOP"},
                              {"MID", "C:\\TOP\\MID"},
                              {"z9", "C:\\TOP\\MID\\z9"},
                              {"C:\\", "C:\\"}};
        for (const Open& o : opens) {
            QVERIFY(folders.setPath(QStringLiteral("C:\\TOP\\MID")));
            doubleClickRow(&folders, rowOf(&folders, o.row));
            QCOMPARE(folders.Path(), o.path);
        }
    }

    // Assistive tools see each list by its name and each row as a list item
    // named with the text it shows.
    void rowsReachAssistiveTools() {
        TempPrefix prefix;
        prefix.writeC(QStringLiteral("PICS/cat.bmp"), "x");
        prefix.writeC(QStringLiteral("PICS/dog.bmp"), "x");
        // A Latin-1 name from an old disk shows its odd byte as '?'.
        std::ofstream(prefix.driveC() / "PICS" / "caf\xE9.bmp") << "x";
        gb::FileList files;
        files.setPath(QStringLiteral("C:\\PICS"));
        gb::DirList folders;
        QVERIFY(folders.setPath(QStringLiteral("C:\\PICS")));
        files.show();
        folders.show();

        struct Case {
            QWidget* list;
            QString name;
            QStringList items;
        };
        const Case cases[] = {{&files, "Files", {"caf?.bmp", "cat.bmp", "dog.bmp"}},
                              {&folders, "Folders", {"C:\\", "  PICS"}}};
        for (const Case& c : cases) {
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(c.list);
            QVERIFY(list);
            QCOMPARE(list->text(QAccessible::Name), c.name);
            QCOMPARE(list->role(), QAccessible::List);
            QStringList seen;
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface* item = list->child(i);
                QCOMPARE(item->role(), QAccessible::ListItem);
                seen << item->text(QAccessible::Name);
            }
            QCOMPARE(seen, c.items);
        }
    }
};

QTEST_MAIN(TestFileLists)
#include "test_file_lists.moc"
