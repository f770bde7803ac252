// The viewing-resolution modes: the two option buttons, the wide and narrow
// layouts, the screen test on the height in twips with its two messages and
// the fall-back to "Low-Resolution".
#include "browse/resolution.h"
#include "view_fixture.h"

using gbtest::ViewFixture;

namespace {

const QString kOpenTitle = QStringLiteral("Changing View Resolution Mode");
const QString kOpenText = QStringLiteral(
    "You should use 1024x768 or higher resolution for this feature.  Use the Low-Resolution "
    "option.");
const QString kStretchTitle = QStringLiteral("Resolution Error");
const QString kStretchText = QStringLiteral(
    "You should use 1024x768 or higher resolution for this feature.  You should check the "
    "Low-Res option button for your display resolution.  I'm going to change to Low-Res mode "
    "now.");

int centredLeft(const gb::Screen& s, int width) {
    return (s.widthTwips() - width) / 2;
}

} // namespace

class TestResolution : public QObject {
    Q_OBJECT

private slots:
    void screenTest_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("tpp");
        QTest::addColumn<bool>("passes");
        QTest::newRow("1024x768") << 1024 << 768 << 15.0 << true;
        QTest::newRow("800x600") << 800 << 600 << 15.0 << false;
        QTest::newRow("800 wide, 1024 high") << 800 << 1024 << 15.0 << true;
        QTest::newRow("768 high at 12 twips per pixel") << 1024 << 768 << 12.0 << false;
        QTest::newRow("640x480") << 640 << 480 << 15.0 << false;
        // High enough, but the widened window (11230 twips) would run off
        // the sides of the screen.
        QTest::newRow("640 wide, 1024 high") << 640 << 1024 << 15.0 << false;
        QTest::newRow("749 wide, 1024 high: just wide enough") << 749 << 1024 << 15.0 << true;
        QTest::newRow("748 wide, 1024 high") << 748 << 1024 << 15.0 << false;
    }
    // A double-click in "High-Resolution" widens the window on a screen at
    // least 11520 twips high; on a lower one it shows the "open" message,
    // falls back to "Low-Resolution" and shows the picture in Frame17.
    void screenTest() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, tpp);
        QFETCH(bool, passes);
        ViewFixture fx(w, h, tpp);
        QVERIFY(fx.form);
        const gb::FixedScreen screen(w, h, tpp);
        QCOMPARE(gb::screenPasses(screen), passes);
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));

        gb::Form1& f = *fx.form;
        const auto px = [tpp](int pixels) { return qRound(pixels * tpp); };
        QVERIFY(f.LCM->isEnabled());
        QCOMPARE(f.Top(), (qRound(h * tpp) - 5895) / 2);
        if (passes) {
            QVERIFY(fx.dialogs.shown.isEmpty());
            QVERIFY(f.Option1->Value());
            QVERIFY(!f.Option2->Value());
            QCOMPARE(f.Width(), 11230);
            QCOMPARE(f.SSPanel9->Width(), px(743));
            QCOMPARE(f.Frame25->Width(), 10935);
            QCOMPARE(f.status->Width(), px(733));
            QCOMPARE(f.Left(), centredLeft(screen, 11230));
            QCOMPARE(f.Frame17->Top(), 5000);
            QVERIFY(f.Image3->Picture());
            QVERIFY(!f.Image1->Picture());
        } else {
            QCOMPARE(fx.dialogs.shown.size(), 1);
            QCOMPARE(fx.dialogs.shown.first().kind, QStringLiteral("message"));
            QCOMPARE(fx.dialogs.shown.first().title, kOpenTitle);
            QCOMPARE(fx.dialogs.shown.first().prompt, kOpenText);
            QVERIFY(!f.Option1->Value());
            QVERIFY(f.Option2->Value());
            QCOMPARE(f.Width(), 5955);
            QCOMPARE(f.status->Width(), px(380));
            QCOMPARE(f.SSPanel9->Width(), px(389));
            QCOMPARE(f.Frame25->Width(), 10935); // restored only by the close button
            QCOMPARE(f.Left(), centredLeft(screen, 5955));
            QCOMPARE(f.Frame17->Top(), 60);
            QVERIFY(f.Image1->Picture());
            QCOMPARE(f.Image1->Width(), px(200));
            QCOMPARE(f.HScroll1->Min(), 4515 - px(200));
            // A further open goes straight to the low-resolution view.
            fx.dialogs.shown.clear();
            QVERIFY(fx.pressEnter(QStringLiteral("PIC.BMP")));
            QVERIFY(fx.dialogs.shown.isEmpty());
            QCOMPARE(f.Frame17->Top(), 60);
        }
    }

    // A screen made smaller while the wide layout is shown: the next stretch
    // click shows the "Resolution Error" message and falls back.
    void stretchClickOnShrunkenScreen() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        QCOMPARE(fx.form->Width(), 11230);
        fx.changeScreen(800, 600);
        QTest::mouseClick(fx.form->Check1, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());

        QCOMPARE(fx.dialogs.shown.size(), 1);
        QCOMPARE(fx.dialogs.shown.first().title, kStretchTitle);
        QCOMPARE(fx.dialogs.shown.first().prompt, kStretchText);
        QVERIFY(fx.form->Option2->Value());
        QVERIFY(!fx.form->Option1->Value());
        QCOMPARE(fx.form->Width(), 5955);
        QCOMPARE(fx.form->Frame17->Top(), 60);
        QVERIFY(fx.form->Image1->Stretch());
        QCOMPARE(fx.form->Check2->Value(), 1);
    }

    // Selecting "High-Resolution" again on a small screen shows nothing at
    // once; the message comes with the next open.
    void highResolutionAgainOnSmallScreen() {
        ViewFixture fx(800, 600);
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        QVERIFY(fx.form->Option2->Value());
        fx.dialogs.shown.clear();
        QTest::mouseClick(fx.form->Option1, Qt::LeftButton);
        QVERIFY(fx.form->Option1->Value());
        QVERIFY(fx.dialogs.shown.isEmpty());
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        QCOMPARE(fx.dialogs.shown.size(), 1);
        QCOMPARE(fx.dialogs.shown.first().title, kOpenTitle);
    }

    // "Low-Resolution" narrows the window (status 380, SSPanel9 389 pixels)
    // and centres it without moving Frame17; "High-Resolution" parks Frame17
    // and narrows the window without centring it or touching the widths of
    // status and SSPanel9; neither changes LCM.
    void optionReactions() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP"))); // wide layout shown
        gb::Form1& f = *fx.form;
        QVERIFY(f.LCM->isEnabled());

        f.Move(100, 200, f.Width(), f.Height());
        QTest::mouseClick(f.Option2, Qt::LeftButton);
        QCOMPARE(f.Width(), 5955);
        QCOMPARE(f.status->Width(), 380 * 15);
        QCOMPARE(f.SSPanel9->Width(), 389 * 15);
        QCOMPARE(f.Frame25->Width(), 10935);
        QCOMPARE(QPoint(f.Left(), f.Top()), QPoint((15360 - 5955) / 2, (11520 - 5895) / 2));
        QCOMPARE(f.Frame17->Top(), 5000); // shown only by the next open
        QVERIFY(f.LCM->isEnabled());

        QVERIFY(fx.pressEnter(QStringLiteral("PIC.BMP")));
        QCOMPARE(f.Frame17->Top(), 60);
        f.Move(100, 200, f.Width(), f.Height());
        f.status->setPixelWidth(500);
        QTest::mouseClick(f.Option1, Qt::LeftButton);
        QCOMPARE(f.Frame17->Top(), 5000);
        QCOMPARE(f.Width(), 5955);
        QCOMPARE(QPoint(f.Left(), f.Top()), QPoint(100, 200));
        QCOMPARE(f.status->Width(), 500 * 15);
        QCOMPARE(f.SSPanel9->Width(), 389 * 15);
        QVERIFY(f.LCM->isEnabled());
    }
};

QTEST_MAIN(TestResolution)
#include "test_resolution.moc"
