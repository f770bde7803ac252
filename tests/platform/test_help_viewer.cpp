// The help viewer behind the common dialog's ShowHelp: which help sets it
// finds, the window it opens, and the pages it ships.
#include "platform/common_dialog.h"
#include "platform/help_viewer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

using gbtest::ScriptedDialogs;

class TestHelpViewer : public QObject {
    Q_OBJECT

    static void showHelp(const QString& file, int command) {
        gb::CommonDialog dialog;
        dialog.setHelpFile(file);
        dialog.setHelpCommand(command);
        dialog.ShowHelp();
    }

private slots:
    void cleanup() {
        gb::HelpViewer::closeViewer();
        QTRY_VERIFY(!gb::HelpViewer::current());
    }

    // A help file is found by its name alone, whatever its case or folder; a
    // name the program does not ship finds nothing.
    void helpSetFolder_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::newRow("bare name") << "gbhelp.hlp"
                                   << ":/help";
        QTest::newRow("other case") << "GBHelp.HLP"
                                    << ":/help";
        QTest::newRow("with a folder") << "C:\\WINDOWS\\HELP\\gbhelp.hlp"
                                       << ":/help";
        QTest::newRow("unknown") << "winhelp.hlp"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("name only as folder") << "gbhelp.hlp\\"
                                             << "";
    }
    void helpSetFolder() {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QCOMPARE(gb::HelpViewer::helpSetFolder(file), folder);
    }

    // ShowHelp with the contents command opens a window of its own on the
    // contents page and returns without waiting for it.
    void showsTheContentsTopic() {
        ScriptedDialogs dialogs;
        showHelp(QStringLiteral("gbhelp.hlp"), 3);
        gb::HelpViewer* viewer = gb::HelpViewer::current();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->isWindow());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/contents.html")));
        QCOMPARE(viewer->browser()->documentTitle(), QStringLiteral("Contents"));
        QVERIFY(viewer->windowTitle().startsWith(QStringLiteral("Glimmerbox Help")));
        QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("CD Audio")));
        QCOMPARE(dialogs.shown.size(), 0);
    }

    // Asking again reuses the one viewer window and goes back to the
    // contents page from wherever the reader had got to; Back returns.
    void secondRequestReusesTheWindow() {
        showHelp(QStringLiteral("gbhelp.hlp"), 3);
        gb::HelpViewer* viewer = gb::HelpViewer::current();
        QVERIFY(viewer);
        viewer->browser()->setSource(QUrl(QStringLiteral("qrc:/help/keys.html")));
        QCOMPARE(viewer->browser()->documentTitle(), QStringLiteral("Menus, keys and shortcuts"));
        auto* back = viewer->findChild<QPushButton*>(QStringLiteral("back"));
        QVERIFY(back && back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/contents.html")));

        viewer->browser()->setSource(QUrl(QStringLiteral("qrc:/help/logos.html")));
        showHelp(QStringLiteral("GBHELP.HLP"), 3);
        QCOMPARE(gb::HelpViewer::current(), viewer);
        QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/contents.html")));
        int viewers = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            viewers += w->objectName() == QLatin1String("HelpViewer") ? 1 : 0;
        QCOMPARE(viewers, 1);
    }

    // A help set that does not exist is reported in one message box naming
    // it, and no viewer window opens.
    void missingHelpSetIsReported() {
        ScriptedDialogs dialogs;
        showHelp(QStringLiteral("missing.hlp"), 3);
        QVERIFY(!gb::HelpViewer::current());
        QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
        QVERIFY(dialogs.shown[0].prompt.contains(QStringLiteral("\"missing.hlp\"")));
        QVERIFY(!dialogs.shown[0].title.isEmpty());
    }

    // The quit command closes an open viewer and is harmless without one.
    void quitCommandClosesTheViewer() {
        ScriptedDialogs dialogs;
        showHelp(QStringLiteral("gbhelp.hlp"), 3);
        QVERIFY(gb::HelpViewer::current());
        showHelp(QStringLiteral("gbhelp.hlp"), 2);
        QTRY_VERIFY(!gb::HelpViewer::current());
        showHelp(QStringLiteral("gbhelp.hlp"), 2);
        QVERIFY(!gb::HelpViewer::current());
        QCOMPARE(dialogs.shown.size(), 0);
    }

    // Every page has a title and every link leads to a page and anchor that
    // exist, so no click in the help ends on an empty page.
    void everyLinkLeadsSomewhere() {
        const QDir folder(QStringLiteral(":/help"));
        const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.contains(QStringLiteral("contents.html")));
        QVERIFY(pages.size() >= 5);
        const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
        auto read = [&](const QString& name) {
            QFile f(folder.filePath(name));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QStringList reached{QStringLiteral("contents.html")};
        for (const QString& page : pages) {
            const QString text = read(page);
            QVERIFY2(title.match(text).hasMatch(), qPrintable(page));
            for (auto it = href.globalMatch(text); it.hasNext();) {
                const QString link = it.next().captured(1);
                const QString target = link.section(u'#', 0, 0);
                const QString anchor = link.section(u'#', 1);
                const QString targetPage = target.isEmpty() ? page : target;
                QVERIFY2(pages.contains(targetPage),
                         qPrintable(page + QStringLiteral(" -> ") + link));
                reached << targetPage;
                if (!anchor.isEmpty())
                    QVERIFY2(read(targetPage).contains(QStringLiteral("name=\"%1\"").arg(anchor)),
                             qPrintable(page + QStringLiteral(" -> ") + link));
            }
        }
        // Every page can be reached from some link.
        for (const QString& page : pages)
            QVERIFY2(reached.contains(page), qPrintable(page));
    }
};

QTEST_MAIN(TestHelpViewer)
#include "test_help_viewer.moc"
