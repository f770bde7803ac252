// Keyboard reach of controls lying under a panel shown over them: they take
// neither the Tab key nor their access keys while covered, get both back
// when the panel goes, and the focus always stays on a control the user
// sees.
#include "platform/controls/keyboard_reach.h"

#include "browse/view_fixture.h"
#include "platform/controls/basic.h"
#include "platform/controls/containers.h"
#include "platform/controls/form.h"

#include <QApplication>
#include <QSet>
#include <QTabBar>
#include <QTest>

using gbtest::ViewFixture;

namespace {

// Presses Tab `count` times from wherever the focus is and returns the
// controls it lands on, in order.
QList<QWidget*> tabWalk(QWidget* window, int count) {
    QList<QWidget*> visited;
    for (int i = 0; i < count; ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(from, Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    return visited;
}

// Alt and a letter; a button's access key presses it visibly, so its click
// comes a moment later.
void accessKey(QWidget* window, Qt::Key letter) {
    QTest::keyClick(window, letter, Qt::AltModifier);
    QTest::qWait(250);
}

QString names(const QList<QWidget*>& widgets) {
    QStringList out;
    for (const QWidget* w : widgets)
        out << (w ? w->objectName() : QStringLiteral("(none)"));
    return out.join(QLatin1Char(' '));
}

// A window with a tab control: a page holding a frame with a button (access
// key Alt+G) and a check box, and a panel that belongs to no page, shown
// over the page or parked below the tab control.
struct CoverFixture {
    gb::Form window;
    gb::TabControl* tabs;
    gb::Frame* frame;
    gb::CommandButton* go;
    gb::CheckBox* box;
    gb::Panel3D* panel;
    gb::CommandButton* panelButton;
    int goClicks = 0;

    CoverFixture() {
        window.Move(0, 0, 6000, 6000);
        tabs = gb::place<gb::TabControl>(window.client(), "tabs", 60, 60, 5700, 4600);
        QWidget* page = tabs->addTab(QStringLiteral("One"));
        tabs->addTab(QStringLiteral("Two"));
        frame = gb::place<gb::Frame>(page, "frame", 600, 600, 4000, 3000);
        go = gb::place<gb::CommandButton>(frame, "go", 120, 240, 1500, 400);
        go->setCaption(QStringLiteral("&Go"));
        QObject::connect(go, &gb::CommandButton::Click, [this] { ++goClicks; });
        box = gb::place<gb::CheckBox>(frame, "box", 1800, 240, 1500, 300);
        box->setCaption(QStringLiteral("Box"));
        panel = gb::place<gb::Panel3D>(tabs, "panel", 300, 5000, 5000, 4000);
        tabs->addOverlay(panel);
        panelButton = gb::place<gb::CommandButton>(panel, "panelButton", 240, 240, 2000, 400);
        panelButton->setCaption(QStringLiteral("Panel"));
        window.show();
    }
};

} // namespace

class TestKeyboardReach : public QObject {
    Q_OBJECT

private slots:
    void coverRule_data() {
        QTest::addColumn<int>("panelTop");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<bool>("panelBelow");
        QTest::addColumn<bool>("covered");
        QTest::newRow("over the whole page") << 300 << true << false << true;
        QTest::newRow("parked below the control") << 5000 << true << false << false;
        QTest::newRow("over the page, hidden") << 300 << false << false << false;
        QTest::newRow("over the page, stacked beneath it") << 300 << true << true << false;
        QTest::newRow("over part of the frame only") << 1500 << true << false << false;
    }
    // A control counts as covered only when a shown sibling of one of its
    // containers lies above it in the stacking order and over every pixel
    // of it in sight; covered, it takes no Tab focus and its access key
    // does nothing, and it gets both back when the panel goes.
    void coverRule() {
        QFETCH(int, panelTop);
        QFETCH(bool, panelShown);
        QFETCH(bool, panelBelow);
        QFETCH(bool, covered);
        CoverFixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QVERIFY(f.go->focusPolicy() & Qt::TabFocus);
        f.panel->setVisible(panelShown);
        if (panelBelow)
            f.panel->lower();
        f.panel->setTop(panelTop);
        QCOMPARE(gb::coveredBy(f.go) == f.panel, covered);
        QCOMPARE(bool(f.go->focusPolicy() & Qt::TabFocus), !covered);
        QCOMPARE(bool(f.box->focusPolicy() & Qt::TabFocus), !covered);
        // The tab strip stays in reach: the panel covers only part of it.
        QVERIFY(!gb::outOfReach(f.tabs->tabBar()));
        accessKey(&f.window, Qt::Key_G);
        QCOMPARE(f.goClicks, covered ? 0 : 1);
        const QList<QWidget*> visited = tabWalk(&f.window, 8);
        QCOMPARE(visited.contains(f.go), !covered);
        // Moved away, the panel gives the controls back.
        f.panel->setTop(5000);
        QVERIFY(f.go->focusPolicy() & Qt::TabFocus);
        accessKey(&f.window, Qt::Key_G);
        QCOMPARE(f.goClicks, covered ? 1 : 2);
    }

    // A panel shown over the focused control takes the focus; when it goes,
    // the focus comes back to the control the user left.
    void focusFollowsThePanel() {
        CoverFixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.box->setFocus(Qt::TabFocusReason);
        QVERIFY(f.box->hasFocus());
        f.panel->setTop(300);
        QCOMPARE(QApplication::focusWidget(), f.panelButton);
        f.panel->setTop(5000);
        QCOMPARE(QApplication::focusWidget(), f.box);
    }

    // With the low-resolution view shown over the "Image" page, Tab walks
    // only through controls the user sees, Alt+I zooms nothing, and Down
    // and Enter cannot reach the file list to change the picture; once the
    // view is closed the page's controls take the keyboard again.
    void lowResolutionViewKeepsKeyboardFromPage() {
        ViewFixture fx;
        QVERIFY(fx.form);
        QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
        fx.writePicture(QStringLiteral("A.BMP"), 60, 40);
        fx.writePicture(QStringLiteral("B.BMP"), 80, 50);
        fx.showFolder();
        QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.pressEnter(QStringLiteral("A.BMP")));
        QCOMPARE(fx.form->Frame17->Top(), 60);
        const int width = fx.form->Image1->Width();
        const QString shown = fx.form->Text1->Text();

        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(fx.form->Frame17->isAncestorOf(focus), qPrintable(focus->objectName()));
        const QList<QWidget*> page = {fx.form->Drive1, fx.form->Dir1,     fx.form->File1,
                                      fx.form->SSCommand1, fx.form->SSCommand2,
                                      fx.form->Option1,    fx.form->Option2};
        const QList<QWidget*> visited = tabWalk(fx.form.get(), 30);
        for (QWidget* w : visited) {
            QVERIFY2(w && !gb::outOfReach(w), qPrintable(names(visited)));
            QVERIFY2(!page.contains(w), qPrintable(names(visited)));
        }
        QVERIFY2(visited.contains(fx.form->Check2), qPrintable(names(visited)));

        accessKey(fx.form.get(), Qt::Key_I);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(gbtest::waitForPictures());
        QCOMPARE(fx.form->Image1->Width(), width);
        QCOMPARE(fx.form->Text1->Text(), shown);

        QTest::mouseClick(fx.form->SSCommand6, Qt::LeftButton);
        QCOMPARE(fx.form->Frame17->Top(), 5000);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!gb::outOfReach(QApplication::focusWidget()));
        const QList<QWidget*> after = tabWalk(fx.form.get(), 30);
        for (QWidget* w : page)
            if (!qobject_cast<gb::OptionButton*>(w) || static_cast<gb::OptionButton*>(w)->isChecked())
                QVERIFY2(after.contains(w), qPrintable(w->objectName() + ": " + names(after)));
        accessKey(fx.form.get(), Qt::Key_I);
        QVERIFY(fx.form->Image1->Width() > width);
    }

    void logoPanelFocus_data() {
        QTest::addColumn<bool>("lowResolution");
        QTest::newRow("opened from the file list") << false;
        QTest::newRow("opened from the low-resolution view") << true;
    }
    // "Close logo change menu" parks the logo panel with the focus on it;
    // the focus then goes back to the control used before the panel opened,
    // a control the user sees, never one out of sight or under a panel.
    void logoPanelFocus() {
        QFETCH(bool, lowResolution);
        ViewFixture fx;
        QVERIFY(fx.form);
        QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
        fx.writePicture(QStringLiteral("A.BMP"), 60, 40);
        fx.showFolder();
        if (lowResolution)
            QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.click(QStringLiteral("A.BMP")));
        QWidget* before = fx.form->File1;
        if (lowResolution) {
            QVERIFY(fx.pressEnter(QStringLiteral("A.BMP")));
            before = fx.form->Check2;
        }
        before->setFocus(Qt::TabFocusReason);
        QVERIFY(before->hasFocus());

        fx.form->LCM->setEnabled(true);
        QTest::keyClick(fx.form.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(fx.form->SSPanel10->Top(), 300);
        QWidget* inPanel = QApplication::focusWidget();
        QVERIFY(inPanel);
        QVERIFY2(fx.form->SSPanel10->isAncestorOf(inPanel), qPrintable(inPanel->objectName()));
        QVERIFY(!gb::outOfReach(inPanel));

        fx.form->SSCommand11->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fx.form->SSCommand11, Qt::Key_Space);
        QCOMPARE(fx.form->SSPanel10->Top(), 5000);
        QWidget* after = QApplication::focusWidget();
        QVERIFY(after);
        QVERIFY2(!gb::outOfReach(after) && after->isVisible(), qPrintable(after->objectName()));
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(TestKeyboardReach)
#include "test_keyboard_reach.moc"
