// The menu bar of the main window and its commands, driven through the
// shortcut keys and the menus as a user would.
#include "formathelp/form11.h"
#include "formathelp/topics.h"
#include "media/mci_control.h"
#include "platform/help_viewer.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using gbtest::ScopedScreen;
using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;

namespace {

// Records Quit's end of the program instead of ending the test.
struct EndRecorder {
    int calls = 0;
    QStringList cdLogAtEnd;
    gb::Menus::EndProgram previous;
    explicit EndRecorder(gb::Form1& form) {
        previous = gb::Menus::installEndProgram([this, &form] {
            ++calls;
            cdLogAtEnd = form.MMControl4->commandLog();
        });
    }
    ~EndRecorder() { gb::Menus::installEndProgram(previous); }
};

} // namespace

class TestMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<gb::Form1> startWindow() {
        prefix_.reset();
        prefix_ = std::make_unique<TempPrefix>();
        prefix_->writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        auto form = gb::Form5(gb::Files::system(), dialogs_).Form_Load();
        if (form) {
            form->show();
            form->activateWindow();
            if (!QTest::qWaitForWindowActive(form.get()))
                return nullptr;
            // The user is usually in a file list when reaching for a shortcut.
            form->File1->setFocus();
        }
        return form;
    }

    std::unique_ptr<TempPrefix> prefix_;
    ScriptedDialogs dialogs_;

private slots:
    void cleanup() { gb::HelpViewer::closeViewer(); }

    // Every entry has its tabled caption, shortcut, place and state at start.
    void menuTable_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("LCM") << "File"
                             << "LCM"
                             << "&Logo Change Menu"
                             << "Ctrl+L" << false;
        QTest::newRow("efef") << "File"
                              << "efef"
                              << ""
                              << "" << true;
        QTest::newRow("quit") << "File"
                              << "quit"
                              << "&Quit"
                              << "Ctrl+Q" << true;
        QTest::newRow("Mini") << "wifsd"
                              << "Mini"
                              << "&Minimize"
                              << "Ctrl+M" << true;
        QTest::newRow("herg") << "wifsd"
                              << "herg"
                              << ""
                              << "" << true;
        QTest::newRow("ce") << "wifsd"
                            << "ce"
                            << "&Center Window"
                            << "Ctrl+C" << true;
        QTest::newRow("ff") << "hlp"
                            << "ff"
                            << "File &Format Help"
                            << "Ctrl+H" << true;
        QTest::newRow("fgsdg") << "hlp"
                               << "fgsdg"
                               << ""
                               << "" << true;
        QTest::newRow("Contents") << "hlp"
                                  << "Contents"
                                  << "Help Contents"
                                  << "F1" << true;
    }
    void menuTable() {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        auto form = startWindow();
        QVERIFY(form);
        auto* m = form->findChild<QMenu*>(menu);
        QVERIFY(m);
        QAction* entry = nullptr;
        QStringList order;
        for (QAction* a : m->actions()) {
            order << a->objectName();
            if (a->objectName() == name)
                entry = a;
        }
        QVERIFY2(entry, qPrintable(order.join(u',')));
        QCOMPARE(entry->isSeparator(), caption.isEmpty());
        QCOMPARE(entry->text(), caption);
        QCOMPARE(entry->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(entry->isEnabled(), enabled);
        QVERIFY(!entry->isCheckable());
        QVERIFY(entry->isVisible());
        QCOMPARE(order.size(), 3);
    }

    // A disabled entry is drawn in grey, unlike an enabled one, in the
    // program's classic look; menus read in the regular weight while the
    // window's own font is bold.
    void disabledEntryLooksDisabled() {
        const QPalette before = QApplication::palette();
        gb::applyClassicLook(*qApp);
        auto form = startWindow();
        QVERIFY(form);
        QVERIFY(form->font().bold());
        QVERIFY(!form->findChild<QMenuBar*>()->font().bold());
        for (QMenu* m : {form->File, form->wifsd, form->hlp})
            QVERIFY2(!m->font().bold(), qPrintable(m->title()));
        const QImage menu = [&] {
            form->File->popup(QPoint(0, 0));
            QTest::qWait(20);
            const QImage shot = form->File->grab().toImage();
            form->File->hide();
            return shot;
        }();
        const QRect lcm = form->File->actionGeometry(form->LCM);
        const QRect quit = form->File->actionGeometry(form->quit);
        auto darkest = [&](const QRect& r) {
            int best = 255;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    best = std::min(best, qGray(menu.pixel(x, y)));
            return best;
        };
        QCOMPARE(darkest(quit), 0); // black text
        QVERIFY2(darkest(lcm) >= 100, qPrintable(QString::number(darkest(lcm))));
        QApplication::setPalette(before);
    }

    // Ctrl+L before any picture was opened in a full-size view does nothing:
    // the entry stays disabled and the logo panel stays parked.
    void logoChangeMenuBeforeAnyPicture() {
        auto form = startWindow();
        QVERIFY(form);
        QSignalSpy triggered(form->LCM, &QAction::triggered);
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(form->File1, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 0);
        QVERIFY(!form->LCM->isEnabled());
        QCOMPARE(form->SSPanel10->Top(), 4995);
        QVERIFY(form->isVisible());
    }

    // A disabled entry does nothing, its shortcut included.
    void disabledEntriesDoNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("quit") << "quit" << int(Qt::Key_Q) << int(Qt::ControlModifier);
        QTest::newRow("Mini") << "Mini" << int(Qt::Key_M) << int(Qt::ControlModifier);
        QTest::newRow("ce") << "ce" << int(Qt::Key_C) << int(Qt::ControlModifier);
        QTest::newRow("ff") << "ff" << int(Qt::Key_H) << int(Qt::ControlModifier);
        QTest::newRow("Contents") << "Contents" << int(Qt::Key_F1) << int(Qt::NoModifier);
    }
    void disabledEntriesDoNothing() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = startWindow();
        QVERIFY(form);
        EndRecorder end(*form);
        form->Move(0, 0, form->Width(), form->Height());
        auto* entry = form->findChild<QAction*>(name);
        QVERIFY(entry);
        entry->setEnabled(false);
        QSignalSpy triggered(entry, &QAction::triggered);
        QTest::keyClick(form->File1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered.count(), 0);
        QCOMPARE(end.calls, 0);
        QVERIFY(form->MMControl4->commandLog().isEmpty());
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowStateValue(), 0);
        QCOMPARE(form->Left(), 0);
        QVERIFY(!gb::HelpViewer::current());
    }

    // Quit sends "stop" to the CD control and only then ends the program;
    // the music, sound and video controls receive nothing. The desktop's
    // close gesture on the main window (a close button the compositor
    // draws anyway) is Quit too, and the window never just vanishes.
    void quitStopsTheCdThenEnds_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+Q") << "shortcut";
        QTest::newRow("File menu") << "menu";
        QTest::newRow("desktop's close gesture") << "close";
    }
    void quitStopsTheCdThenEnds() {
        QFETCH(QString, way);
        auto form = startWindow();
        QVERIFY(form);
        EndRecorder end(*form);
        if (way == QLatin1String("shortcut")) {
            QTest::keyClick(form->File1, Qt::Key_Q, Qt::ControlModifier);
        } else if (way == QLatin1String("close")) {
            QVERIFY(!form->close()); // the close is refused; Quit ends the program
            QVERIFY(form->isVisible());
        } else {
            // Alt+F opens the File menu, Q chooses Quit.
            QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(form->File->isVisible());
            QTest::keyClick(form->File, Qt::Key_Q);
        }
        QCOMPARE(end.calls, 1);
        QCOMPARE(end.cdLogAtEnd, QStringList({"stop"}));
        QVERIFY(form->MMControl1->commandLog().isEmpty());
        QVERIFY(form->MMControl2->commandLog().isEmpty());
        QVERIFY(form->MMControl3->commandLog().isEmpty());
    }

    // Minimize puts the main window in window state 1.
    void minimize() {
        auto form = startWindow();
        QVERIFY(form);
        QCOMPARE(form->windowStateValue(), 0);
        QTest::keyClick(form->File1, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(form->windowStateValue(), 1);
        QVERIFY(form->isMinimized());
    }

    // Center Window centres the window at its present size, also a widened
    // window larger than the screen.
    void centerWindow_data() {
        QTest::addColumn<int>("screenW");
        QTest::addColumn<int>("screenH");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("narrow, 640x480") << 640 << 480 << 5955 << 1822 << 652;
        QTest::newRow("widened, 640x480") << 640 << 480 << 11230 << -815 << 652;
        QTest::newRow("widened, 1024x768") << 1024 << 768 << 11230 << 2065 << 2812;
    }
    void centerWindow() {
        QFETCH(int, screenW);
        QFETCH(int, screenH);
        QFETCH(int, width);
        QFETCH(int, left);
        QFETCH(int, top);
        ScopedScreen screen(screenW, screenH);
        auto form = startWindow();
        QVERIFY(form);
        form->Move(300, 450, width, 5895);
        QTest::keyClick(form->File1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(form->Left(), left);
        QCOMPARE(form->Top(), top);
        QCOMPARE(form->Width(), width);
        QCOMPARE(form->Height(), 5895);
    }

    // File Format Help hides the main window before the help window shows;
    // Ok brings it back at the same place, and the next opening starts on
    // "Images" again whatever topic was chosen before.
    void fileFormatHelpRoundTrip() {
        auto form = startWindow();
        QVERIFY(form);
        form->Move(1200, 700, 5955, 5895);
        const QPoint where = form->pos();

        for (int round = 0; round < 2; ++round) {
            bool mainVisibleWhenHelpShown = true;
            struct Watch : QObject {
                gb::Form1* main;
                bool* seen;
                Watch(gb::Form1* m, bool* s) : main(m), seen(s) {}
                bool eventFilter(QObject* o, QEvent* e) override {
                    if (e->type() == QEvent::Show && o->objectName() == QLatin1String("Form11"))
                        *seen = main->isVisible();
                    return false;
                }
            } watch(form.get(), &mainVisibleWhenHelpShown);
            qApp->installEventFilter(&watch);
            QTest::keyClick(form->File1, Qt::Key_H, Qt::ControlModifier);
            qApp->removeEventFilter(&watch);

            QVERIFY(!form->isVisible());
            QVERIFY(!mainVisibleWhenHelpShown);
            gb::Form11* help = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("Form11") && w->isVisible())
                    help = qobject_cast<gb::Form11*>(w);
            QVERIFY(help);
            QPointer<gb::Form11> guard(help);
            QVERIFY(QTest::qWaitForWindowExposed(help));
            // Every opening starts afresh on "Images".
            QVERIFY(help->SSOption1->Value());
            QCOMPARE(help->Label1->text(), gb::formatTopics()[0].formats);
            QCOMPARE(help->Label3->text(), gb::formatTopics()[0].description);

            QTest::mouseClick(help->SSOption4, Qt::LeftButton, {},
                              QPoint(6, help->SSOption4->height() / 2));
            QCOMPARE(help->Label1->text(), QStringLiteral("AVI, MOV"));
            QTest::mouseClick(help->SSCommand1, Qt::LeftButton);
            QTRY_VERIFY(guard.isNull());
            QVERIFY(form->isVisible());
            QCOMPARE(form->pos(), where);
            QCOMPARE(form->Left(), 1200);
            QCOMPARE(form->Top(), 700);
            QCOMPARE(form->Width(), 5955);
        }
    }

    // While the help window is open the main window's shortcuts do nothing:
    // no second help window, no help viewer, no end of the program.
    void mainMenuUnusableWhileHelpOpen() {
        auto form = startWindow();
        QVERIFY(form);
        EndRecorder end(*form);
        QTest::keyClick(form->File1, Qt::Key_H, Qt::ControlModifier);
        QWidget* help = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form11"))
                help = w;
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(help, Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(help, Qt::Key_F1);
        QCOMPARE(end.calls, 0);
        QVERIFY(form->MMControl4->commandLog().isEmpty());
        QVERIFY(!gb::HelpViewer::current());
        int helpWindows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            helpWindows += w->objectName() == QLatin1String("Form11") ? 1 : 0;
        QCOMPARE(helpWindows, 1);
        QVERIFY(!form->isVisible());
    }

    // A help window still open when the main window goes is destroyed with
    // it rather than left pointing at a window that no longer exists.
    void helpWindowGoesWithTheMainWindow() {
        auto form = startWindow();
        QVERIFY(form);
        QTest::keyClick(form->File1, Qt::Key_H, Qt::ControlModifier);
        QPointer<QWidget> help;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form11"))
                help = w;
        QVERIFY(help);
        form.reset();
        QVERIFY(help.isNull());
    }

    // Help Contents sets HelpFile "gbhelp.hlp" and HelpCommand 3 and opens the
    // help viewer on the contents topic without waiting for it.
    void helpContents() {
        auto form = startWindow();
        QVERIFY(form);
        QTest::keyClick(form->File1, Qt::Key_F1);
        QCOMPARE(form->CommonDialog1->HelpFile(), QStringLiteral("gbhelp.hlp"));
        QCOMPARE(form->CommonDialog1->HelpCommand(), 3);
        gb::HelpViewer* viewer = gb::HelpViewer::current();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->source().toString().endsWith(QStringLiteral("/contents.html")));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(dialogs_.shown.size(), 0);
        QVERIFY(form->isVisible());
    }

    // The help's page of keys names every shortcut of the menu bar, so the
    // help and the menus cannot drift apart unnoticed.
    void helpNamesEveryShortcut() {
        auto form = startWindow();
        QVERIFY(form);
        QFile page(QStringLiteral(":/help/keys.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        for (QMenu* menu : {form->File, form->wifsd, form->hlp})
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const QString key = a->shortcut().toString(QKeySequence::PortableText);
                QVERIFY2(text.contains(key), qPrintable(key));
                QString caption = a->text();
                caption.remove(u'&');
                QVERIFY2(text.contains(caption), qPrintable(caption));
            }
    }

    // The web address in the "Logo Changer" topic is the one on the About page.
    void oneWebAddress() {
        auto form = startWindow();
        QVERIFY(form);
        QCOMPARE(form->Label10->Caption(), QStringLiteral("Webpage: ") + gb::programWebsite());
        QVERIFY(gb::formatTopics()[5].description.contains(QStringLiteral("  Look in ") +
                                                           gb::programWebsite() +
                                                           QStringLiteral(" for such utilities.")));
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
