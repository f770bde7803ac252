// The main window: its frame, its load step, CenterOnScreen, the pages and
// the parked overlays as a user first sees them.
#include "media/mci_control.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QMenuBar>
#include <QTabBar>
#include <QTest>

using gbtest::ScopedScreen;
using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;

namespace {

// A control counts as seen when some pixel of it lies inside its parents'
// visible areas up to the window.
bool seen(QWidget* w) {
    if (!w->isVisible())
        return false;
    QRect r = w->rect();
    for (QWidget* c = w; c && !c->isWindow(); c = c->parentWidget()) {
        r.translate(c->pos());
        r = r.intersected(c->parentWidget()->rect());
        if (r.isEmpty())
            return false;
    }
    return true;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<gb::Form1> startWindow() {
        prefix_.reset();
        prefix_ = std::make_unique<TempPrefix>();
        prefix_->writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        return gb::Form5(gb::Files::system(), dialogs_).Form_Load();
    }

    std::unique_ptr<TempPrefix> prefix_;
    ScriptedDialogs dialogs_;

private slots:
    // CenterOnScreen places a window by integer division truncating toward
    // zero, without clamping, and keeps its size.
    void centerOnScreen_data() {
        QTest::addColumn<int>("screenW");
        QTest::addColumn<int>("screenH");
        QTest::addColumn<double>("tpp");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("640x480 narrow") << 640 << 480 << 15.0 << 5955 << 1822 << 652;
        QTest::newRow("640x480 wide window") << 640 << 480 << 15.0 << 11230 << -815 << 652;
        QTest::newRow("1024x768") << 1024 << 768 << 15.0 << 5955 << 4702 << 2812;
        QTest::newRow("12 twips per pixel") << 800 << 600 << 12.0 << 5955 << 1822 << 652;
    }
    void centerOnScreen() {
        QFETCH(int, screenW);
        QFETCH(int, screenH);
        QFETCH(double, tpp);
        QFETCH(int, width);
        QFETCH(int, left);
        QFETCH(int, top);
        ScopedScreen screen(screenW, screenH, tpp);
        gb::Form window;
        window.Move(0, 0, width, 5895);
        gb::CenterOnScreen(window);
        QCOMPARE(window.Left(), left);
        QCOMPARE(window.Top(), top);
        QCOMPARE(window.Width(), width);
        QCOMPARE(window.Height(), 5895);
    }

    // The load step sizes the window to 5955 x 5895 and centres it on the
    // screen; on a 640x480 screen it lands at 1822, 652 twips.
    void loadStepSizesAndCentres() {
        ScopedScreen screen(640, 480);
        auto form = startWindow();
        QVERIFY(form);
        QCOMPARE(form->Width(), 5955);
        QCOMPARE(form->Height(), 5895);
        QCOMPARE(form->Left(), 1822);
        QCOMPARE(form->Top(), 652);
        QCOMPARE(form->pos(), QPoint(121, 43));
        QCOMPARE(form->WindowsDir, QStringLiteral("C:\\WINDOWS\\"));
    }

    // The window as first shown: caption, fixed caption-only frame, grey, the
    // six tabs with "Image" current, empty status line, High-Resolution
    // selected, nothing of the full-size views or the logo panel in sight.
    void firstLook() {
        auto form = startWindow();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerbox 2.01"));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        // What the window manager is told: a title and a border, no window
        // menu and no buttons; the window may be minimised (Window >
        // Minimize) but not maximised or closed by the window manager.
        const std::optional<gb::FrameRequest> frame = form->frameRequest();
        QVERIFY(frame);
        using R = gb::FrameRequest;
        QVERIFY(frame->flags & R::DecorationsField);
        QCOMPARE(frame->decorations, quint32(R::DecorBorder | R::DecorTitle));
        QVERIFY(frame->flags & R::FunctionsField);
        QCOMPARE(frame->functions & (R::FunctionMinimize | R::FunctionMaximize | R::FunctionClose),
                 quint32(R::FunctionMinimize));
        QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 192, 192));
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->font().pointSizeF(), 8.25);
        QVERIFY(form->font().bold());

        QStringList tabs;
        for (int i = 0; i < form->SSTab1->Tabs(); ++i)
            tabs << form->SSTab1->TabCaption(i);
        QCOMPARE(tabs, QStringList({"Image", "Music", "Sound", "Video", "CD Audio", "About"}));
        QCOMPARE(form->SSTab1->Tab(), 0);
        QCOMPARE(form->status->Caption(), QString());
        QVERIFY(form->Option1->Value());
        QVERIFY(!form->Option2->Value());
        QVERIFY(!form->LCM->isEnabled());

        QVERIFY(!seen(form->Frame20));
        QVERIFY(!seen(form->SSPanel10));
        QVERIFY(!seen(form->Frame17));
        QCOMPARE(form->SSPanel10->Top(), 4995);
        QCOMPARE(form->Frame17->Top(), 5000);
        QVERIFY(seen(form->File1));
        QVERIFY(!seen(form->File2)); // on the "Music" page
        QVERIFY(!seen(form->Text1)); // path fields are never seen
        QVERIFY(!form->Frame25->isVisible());
    }

    // Controls take their tabled positions, in twips and in pixels.
    void controlsAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("SSTab1") << "SSTab1" << QRect(60, 60, 5715, 4635);
        QTest::newRow("status") << "status" << QRect(60, 4800, 5715, 375);
        QTest::newRow("SSPanel9") << "SSPanel9" << QRect(0, 0, 5835, 5235);
        QTest::newRow("Frame20") << "Frame20" << QRect(5940, 60, 5115, 4575);
        QTest::newRow("SSPanel4") << "SSPanel4" << QRect(450, 300, 5115, 4035);
        QTest::newRow("SSPanel8") << "SSPanel8" << QRect(420, 360, 5115, 4035);
        QTest::newRow("Frame1") << "Frame1" << QRect(720, 420, 4515, 3675);
        QTest::newRow("Frame19") << "Frame19" << QRect(780, 600, 4395, 915);
        QTest::newRow("Label10") << "Label10" << QRect(180, 3540, 4695, 315);
        QTest::newRow("Image2") << "Image2" << QRect(1680, 180, 735, 675);
    }
    void controlsAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        auto form = startWindow();
        QVERIFY(form);
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        auto* c = dynamic_cast<gb::Control*>(w);
        QVERIFY(c);
        QCOMPARE(QRect(c->Left(), c->Top(), c->Width(), c->Height()), twips);
        QCOMPARE(w->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15,
                                      twips.height() / 15));
    }

    // The About page shows the 168 x 51 banner at natural size and the web
    // page label.
    void aboutPage() {
        auto form = startWindow();
        QVERIFY(form);
        QVERIFY(form->Image5->Picture());
        QCOMPARE(form->Image5->Picture()->pixelSize(), QSize(168, 51));
        QCOMPARE(form->Image5->size(), QSize(168, 51));
        QVERIFY(form->Label10->Caption().startsWith(QStringLiteral("Webpage: ")));
        QCOMPARE(form->Label10->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QTest::mouseClick(form->SSTab1->tabBar(), Qt::LeftButton, {},
                          form->SSTab1->tabBar()->tabRect(5).center());
        QCOMPARE(form->SSTab1->Tab(), 5);
        QVERIFY(seen(form->Image5));
        QVERIFY(!seen(form->File1));
    }

    // The menu bar carries the three menus in order.
    void menuBar() {
        auto form = startWindow();
        QVERIFY(form);
        QStringList titles;
        for (QAction* a : form->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({"&File", "&Window", "&Help"}));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
