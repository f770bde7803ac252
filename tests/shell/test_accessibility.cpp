// Every control of the main window has an accessible name, the keyboard
// reaches every page and every button in sight, and nothing out of sight.
#include "platform/controls/keyboard_reach.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QSet>
#include <QTabBar>
#include <QTest>

using namespace gbtest;

class TestAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<gb::Form1> form_;

private slots:
    void init() {
        prefix_ = std::make_unique<TempPrefix>();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        prefix_->writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        form_ = gb::Form5(gb::Files::system(), *dialogs_).Form_Load();
        QVERIFY(form_);
    }
    void cleanup() {
        form_.reset();
        dialogs_.reset();
        prefix_.reset();
    }

    // A screen reader can name every control a user can see or use.
    void everyControlHasAName() {
        QStringList unnamed;
        for (QWidget* w : form_->findChildren<QWidget*>()) {
            if (!dynamic_cast<gb::Control*>(w))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
            if (name.isEmpty())
                unnamed << w->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    }

    // Ctrl+Tab and Ctrl+Shift+Tab walk through all six pages.
    void keyboardReachesEveryPage() {
        QCOMPARE(form_->SSTab1->Tab(), 0);
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        for (int i = 1; i <= 6; ++i) {
            QTest::keyClick(form_.get(), Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(form_->SSTab1->Tab(), i % 6);
        }
        QTest::keyClick(form_.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form_->SSTab1->Tab(), 5);
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(form_->SSTab1->Tab(), 0);
    }

    // Every button in sight takes the keyboard focus; the buttons of the
    // parked logo panel and of the two views out of sight take none.
    void onlyButtonsInSightTakeFocus() {
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        int inSight = 0;
        for (QAbstractButton* b : form_->findChildren<QAbstractButton*>()) {
            if (!dynamic_cast<gb::Control*>(b) || !b->isVisibleTo(form_.get()))
                continue;
            const bool parked = form_->SSPanel10->isAncestorOf(b) ||
                                form_->Frame17->isAncestorOf(b) || form_->Frame20->isAncestorOf(b);
            QCOMPARE(gb::outOfSight(b), parked);
            if (parked)
                QVERIFY2(b->focusPolicy() == Qt::NoFocus, qPrintable(b->objectName()));
            else
                QVERIFY2(b->focusPolicy() & Qt::TabFocus, qPrintable(b->objectName()));
            inSight += !parked;
        }
        QVERIFY(inSight > 0);
    }

    // The Tab key walks only through controls in sight: however often it is
    // pressed, it never lands in the parked logo panel or a view out of
    // sight, and Space then never restores the logo files from the backup.
    void tabChainStaysInSight() {
        prefix_->writeC(QStringLiteral("backup1.bmp"), "BM backup");
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QSet<QString> visited;
        for (int i = 0; i < 60; ++i) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
            QTest::keyClick(target, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            visited.insert(focus->objectName());
            QVERIFY2(!gb::outOfSight(focus), qPrintable(focus->objectName()));
            QVERIFY2(!form_->SSPanel10->isAncestorOf(focus), qPrintable(focus->objectName()));
            if (i == 9)
                QTest::keyClick(focus, Qt::Key_Space);
        }
        QVERIFY(visited.contains(QStringLiteral("File1")));
        QVERIFY(!prefix_->existsC(QStringLiteral("logo.sys")));
    }

    // A control moved into view takes the keyboard again, and loses it when
    // it is moved out: the low-resolution view shown over the pages, the
    // high-resolution view when the window widens, the logo panel opened.
    void controlsMovedIntoViewTakeFocus_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("low-resolution view") << "Check2";
        QTest::newRow("high-resolution view") << "Check1";
        QTest::newRow("logo panel") << "SSCommand5";
    }
    void controlsMovedIntoViewTakeFocus() {
        QFETCH(QString, control);
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* w = form_->findChild<QWidget*>(control);
        QVERIFY(w);
        const auto bringIn = [&](bool in) {
            if (control == QLatin1String("Check2"))
                form_->Frame17->setTop(in ? 60 : 5000);
            else if (control == QLatin1String("Check1"))
                form_->setWidth(in ? 11230 : 5955);
            else
                form_->SSPanel10->setTop(in ? 300 : 4995);
        };
        QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        bringIn(true);
        QVERIFY(!gb::outOfSight(w));
        QVERIFY(w->focusPolicy() & Qt::TabFocus);
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
        bringIn(false);
        QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        QVERIFY(!w->hasFocus());
    }

    // Screen readers see the main window as a window (frame) named by its
    // caption, not as a filler.
    void mainWindowIsAWindow() {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form_.get());
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Window);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Glimmerbox 2.01"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
