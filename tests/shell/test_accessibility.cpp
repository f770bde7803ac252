// Every control of the main window has an accessible name, and the keyboard
// reaches every page and every button.
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAccessible>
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

    // Every button of the pages takes the keyboard focus.
    void buttonsTakeFocus() {
        for (QAbstractButton* b : form_->findChildren<QAbstractButton*>())
            if (dynamic_cast<gb::Control*>(b))
                QVERIFY2(b->focusPolicy() & Qt::TabFocus, qPrintable(b->objectName()));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
