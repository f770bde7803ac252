// The full-size picture views: opening from File1, stretching, the scroll
// rule, zooming, the close buttons, unreadable pictures and the full-screen
// window, all driven through the real controls.
#include "browse/full_screen.h"
#include "platform/controls/scroll_bar.h"
#include "view_fixture.h"

#include <QApplication>

using gbtest::kBottomRight;
using gbtest::kMiddle;
using gbtest::kTopLeft;
using gbtest::ViewFixture;

namespace {

struct ViewControls {
    gb::ImageBox* image;
    gb::ScrollBar* h;
    gb::ScrollBar* v;
    gb::Panel3D* viewport;
};

ViewControls viewOf(gb::Form1& f, bool high) {
    if (high)
        return {f.Image3, f.HScroll2, f.VScroll2, f.SSPanel3};
    return {f.Image1, f.HScroll1, f.VScroll1, f.SSPanel2};
}

// The colour a user sees near a corner of the viewport (inside its bevel).
QColor seenAt(QWidget* viewport, bool bottomRight) {
    const QImage shot = viewport->grab().toImage();
    const QPoint at = bottomRight ? QPoint(shot.width() - 3, shot.height() - 3) : QPoint(2, 2);
    return shot.pixelColor(at);
}

// Records the geometry each Form6 has at the moment it is shown, before a
// window manager could place it.
class GeometryAtShow : public QObject {
public:
    GeometryAtShow() { qApp->installEventFilter(this); }
    ~GeometryAtShow() override { qApp->removeEventFilter(this); }
    QList<QRect> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<gb::Form6*>(watched))
            seen.append(static_cast<QWidget*>(watched)->geometry());
        return false;
    }
};

gb::Form6* fullScreenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<gb::Form6*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

} // namespace

class TestFullView : public QObject {
    Q_OBJECT

private slots:
    void roundingOfScrollMinimums_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("half down to even") << -451.5 << -452;
        QTest::newRow("half up to even") << -450.5 << -450;
        QTest::newRow("positive half") << 2.5 << 2;
        QTest::newRow("positive half odd") << 3.5 << 4;
        QTest::newRow("below half") << 410.45 << 410;
        QTest::newRow("beyond int") << 1e12 << INT_MAX;
    }
    // Scroll minimums are rounded to the nearest whole number, an exact half
    // to the even neighbour.
    void roundingOfScrollMinimums() {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(gb::roundHalfEven(value), rounded);
    }

    void openFromFileList_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("shownTwips");
        QTest::addColumn<int>("hMin");
        QTest::addColumn<int>("vMin");
        for (const bool high : {true, false}) {
            const char* mode = high ? "high" : "low";
            QTest::addRow("%s, 600x400 by double-click", mode)
                << high << false << QSize(600, 400) << QSize(9000, 6000) << -4485 << -2685;
            QTest::addRow("%s, 100x100 by Enter", mode)
                << high << true << QSize(100, 100) << QSize(1500, 1500) << 3015 << 1815;
        }
    }
    // Opening from File1 shows the picture at its natural size in the
    // mode's view, sets the scroll minimums to viewport minus picture,
    // writes Text1 and enables LCM and the zoom buttons.
    void openFromFileList() {
        QFETCH(bool, high);
        QFETCH(bool, byEnter);
        QFETCH(QSize, pixels);
        QFETCH(QSize, shownTwips);
        QFETCH(int, hMin);
        QFETCH(int, vMin);
        ViewFixture fx;
        QVERIFY(fx.form);
        fx.writePicture(QStringLiteral("SHOT.BMP"), pixels.width(), pixels.height());
        fx.showFolder();
        if (!high)
            QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(!fx.form->LCM->isEnabled());
        QVERIFY(byEnter ? fx.pressEnter(QStringLiteral("SHOT.BMP"))
                        : fx.doubleClick(QStringLiteral("SHOT.BMP")));

        const ViewControls view = viewOf(*fx.form, high);
        QCOMPARE(fx.form->Text1->Text(), QStringLiteral("C:\\PICS\\SHOT.BMP"));
        QVERIFY(view.image->Picture());
        QCOMPARE(QSize(view.image->Width(), view.image->Height()), shownTwips);
        QCOMPARE(view.h->Min(), hMin);
        QCOMPARE(view.v->Min(), vMin);
        QCOMPARE(view.h->Max(), 0);
        QCOMPARE(view.v->Max(), 0);
        QCOMPARE(QPoint(view.image->Left(), view.image->Top()), QPoint(0, 0));
        QVERIFY(fx.form->LCM->isEnabled());
        QVERIFY(fx.form->SSCommand1->isEnabled());
        QVERIFY(fx.form->SSCommand2->isEnabled());
        QCOMPARE(fx.form->Width(), high ? 11230 : 5955);
        QCOMPARE(fx.form->Frame17->Top(), high ? 5000 : 60);
        QVERIFY(fx.dialogs.shown.isEmpty());
        QCOMPARE(seenAt(view.viewport, false), kTopLeft);
    }

    void stretchBoxes_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("clickCheck1");
        QTest::newRow("high, Check1") << true << true;
        QTest::newRow("low, Check2") << false << false;
        QTest::newRow("low, Check1 from the hidden view") << false << true;
    }
    // A click on either stretch box mirrors its value into the other and
    // reopens the selected file stretched to 4515 x 3315 with both minimums
    // 0, leaving LCM as it was; unticking shows the natural size again.
    void stretchBoxes() {
        QFETCH(bool, high);
        QFETCH(bool, clickCheck1);
        ViewFixture fx;
        fx.writePicture(QStringLiteral("BIG.BMP"), 600, 400);
        fx.showFolder();
        if (!high)
            QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.click(QStringLiteral("BIG.BMP")));
        gb::CheckBox* box = clickCheck1 ? fx.form->Check1 : fx.form->Check2;
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());

        const ViewControls view = viewOf(*fx.form, high);
        QCOMPARE(fx.form->Check1->Value(), 1);
        QCOMPARE(fx.form->Check2->Value(), 1);
        QVERIFY(!fx.form->LCM->isEnabled()); // only an open from File1 enables it
        QVERIFY(view.image->Stretch());
        QCOMPARE(QSize(view.image->Width(), view.image->Height()), QSize(4515, 3315));
        QCOMPARE(view.h->Min(), 0);
        QCOMPARE(view.v->Min(), 0);
        QCOMPARE(seenAt(view.viewport, false), kTopLeft);
        QCOMPARE(seenAt(view.viewport, true), kBottomRight);

        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());
        QCOMPARE(fx.form->Check1->Value(), 0);
        QCOMPARE(fx.form->Check2->Value(), 0);
        QVERIFY(!view.image->Stretch());
        QCOMPARE(QSize(view.image->Width(), view.image->Height()), QSize(9000, 6000));
        QCOMPARE(view.h->Min(), -4485);
        QCOMPARE(view.v->Min(), -2685);
    }

    void scrollRule_data() {
        QTest::addColumn<bool>("high");
        QTest::newRow("high") << true;
        QTest::newRow("low") << false;
    }
    // A bar's value is the picture's offset: arrows move by 100, the trough
    // by 200, dragging continuously; at the minimum end the picture's
    // bottom-right corner lies on the viewport's bottom-right corner.
    void scrollRule() {
        QFETCH(bool, high);
        ViewFixture fx;
        fx.writePicture(QStringLiteral("BIG.BMP"), 600, 400);
        fx.showFolder();
        if (!high)
            QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.doubleClick(QStringLiteral("BIG.BMP")));
        const ViewControls view = viewOf(*fx.form, high);

        // The left arrow leads towards the minimum and reveals the right part.
        gbtest::clickScrollPart(view.h, QStyle::SC_ScrollBarSubLine);
        QCOMPARE(view.h->Value(), -100);
        QCOMPARE(view.image->Left(), -100);
        gbtest::clickScrollPart(view.h, QStyle::SC_ScrollBarGroove, true);
        QCOMPARE(view.h->Value(), -300);
        QCOMPARE(view.image->Left(), -300);
        gbtest::clickScrollPart(view.v, QStyle::SC_ScrollBarSubLine);
        QCOMPARE(view.image->Top(), -100);

        // Dragging each thumb to its left (top) end: every step moves the picture.
        QList<int> lefts;
        connect(view.h, &gb::ScrollBar::Change, this, [&] { lefts << view.image->Left(); });
        view.h->bar()->setSliderDown(true);
        for (int pos = view.h->bar()->sliderPosition(); pos >= 0; pos -= 1000)
            view.h->bar()->setSliderPosition(pos);
        view.h->bar()->setSliderPosition(0);
        view.h->bar()->setSliderDown(false);
        view.v->bar()->setSliderPosition(0);
        QVERIFY(lefts.size() >= 4);
        QCOMPARE(view.image->Left(), -4485);
        QCOMPARE(view.image->Top(), -2685);
        QCOMPARE(view.image->Left() + view.image->Width(), 4515);
        QCOMPARE(view.image->Top() + view.image->Height(), 3315);
        QCOMPARE(seenAt(view.viewport, true), kBottomRight);
        QCOMPARE(seenAt(view.viewport, false), kMiddle);
    }

    // A picture smaller than the viewport starts at the top-left corner and
    // moves right and down inside the viewport.
    void smallPictureMovesInside() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("SMALL.BMP"), 100, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("SMALL.BMP")));
        gbtest::clickScrollPart(fx.form->HScroll2, QStyle::SC_ScrollBarSubLine);
        gbtest::clickScrollPart(fx.form->VScroll2, QStyle::SC_ScrollBarSubLine);
        QCOMPARE(QPoint(fx.form->Image3->Left(), fx.form->Image3->Top()), QPoint(100, 100));
        fx.form->HScroll2->bar()->setSliderPosition(0);
        fx.form->VScroll2->bar()->setSliderPosition(0);
        QCOMPARE(QPoint(fx.form->Image3->Left(), fx.form->Image3->Top()), QPoint(3015, 1815));
        QCOMPARE(seenAt(fx.form->SSPanel3, true), kBottomRight);
    }

    // A picture beyond the 16-bit scroll range (39000 x 37500 twips) can be
    // scrolled until its bottom-right corner is in view.
    void veryLargePicture() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("HUGE.BMP"), 2600, 2500);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("HUGE.BMP")));
        QCOMPARE(fx.form->HScroll2->Min(), 4515 - 39000);
        QCOMPARE(fx.form->VScroll2->Min(), 3315 - 37500);
        fx.form->HScroll2->bar()->setSliderPosition(0);
        fx.form->VScroll2->bar()->setSliderPosition(0);
        QCOMPARE(fx.form->Image3->Left(), -34485);
        QCOMPARE(fx.form->Image3->Top(), -34185);
        QCOMPARE(seenAt(fx.form->SSPanel3, true), kBottomRight);
    }

    // A second open keeps a bar's value that lies inside its new range and
    // moves one outside to the nearer end, the picture following.
    void reopenKeepsOffsets() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("BIG.BMP"), 600, 400);
        fx.writePicture(QStringLiteral("WIDE.BMP"), 400, 250);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("BIG.BMP")));
        fx.form->HScroll2->setValue(-1000);
        fx.form->VScroll2->setValue(-2000);
        QVERIFY(fx.doubleClick(QStringLiteral("WIDE.BMP"))); // 6000 x 3750 twips
        QCOMPARE(fx.form->HScroll2->Min(), -1485);
        QCOMPARE(fx.form->VScroll2->Min(), -435);
        QCOMPARE(fx.form->HScroll2->Value(), -1000);
        QCOMPARE(fx.form->VScroll2->Value(), -435);
        QCOMPARE(QPoint(fx.form->Image3->Left(), fx.form->Image3->Top()), QPoint(-1000, -435));
    }

    void zoomLimit_data() {
        QTest::addColumn<QSize>("pixels"); // at 20 twips per pixel
        QTest::addColumn<bool>("grows");
        QTest::newRow("14500 x 3000 grows") << QSize(725, 150) << true;
        QTest::newRow("14600 x 3000 stays") << QSize(730, 150) << false;
        QTest::newRow("3000 x 14600 stays") << QSize(150, 730) << false;
    }
    // Zoom in turns stretching on in both views, also the hidden one, and
    // enlarges by 1.1 only while both minimums are above -10000; the stretch
    // boxes keep showing their old state.
    void zoomLimit() {
        QFETCH(QSize, pixels);
        QFETCH(bool, grows);
        ViewFixture fx(1024, 768, 20.0);
        fx.writePicture(QStringLiteral("PIC.BMP"), pixels.width(), pixels.height());
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        const double w = pixels.width() * 20.0, h = pixels.height() * 20.0;
        // The hidden low-resolution view gets the same picture size by hand.
        fx.form->Image1->setWidthF(w);
        fx.form->Image1->setHeightF(h);
        fx.form->HScroll1->setMin(int(4515 - w));
        fx.form->VScroll1->setMin(int(3315 - h));

        QTest::mouseClick(fx.form->SSCommand1, Qt::LeftButton);
        const double factor = grows ? 1.1 : 1.0;
        for (const bool high : {true, false}) {
            const ViewControls view = viewOf(*fx.form, high);
            QVERIFY(view.image->Stretch());
            QCOMPARE(view.image->Width(), qRound(w * factor));
            QCOMPARE(view.image->Height(), qRound(h * factor));
            QCOMPARE(view.h->Min(), gb::roundHalfEven(4515 - w * factor));
            QCOMPARE(view.v->Min(), gb::roundHalfEven(3315 - h * factor));
        }
        QCOMPARE(fx.form->Check1->Value(), 0);
        QCOMPARE(fx.form->Check2->Value(), 0);
    }

    // Zoom in and out (buttons and Alt+I / Alt+O) scale a stretched picture by
    // 1.1 with fractions kept; zoom out has no lower limit.
    void zoomInAndOut() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.click(QStringLiteral("PIC.BMP")));
        QTest::mouseClick(fx.form->Check1, Qt::LeftButton); // stretched, 4515 x 3315
        QTest::mouseClick(fx.form->SSCommand1, Qt::LeftButton);
        // 4966.5 x 3646.5: the halves round to the even neighbours.
        QCOMPARE(fx.form->Image3->WidthF(), 4966.5);
        QCOMPARE(fx.form->Image3->HeightF(), 3646.5);
        QCOMPARE(fx.form->HScroll2->Min(), -452);
        QCOMPARE(fx.form->VScroll2->Min(), -332);
        QCOMPARE(fx.form->HScroll1->Min(), -452); // the hidden view zoomed too
        QTest::mouseClick(fx.form->SSCommand2, Qt::LeftButton);
        QVERIFY(qAbs(fx.form->Image3->WidthF() - 4515) < 0.01);
        QCOMPARE(fx.form->HScroll2->Min(), 0);

        fx.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
        // An access key presses the button visibly, so its click comes a moment later.
        QTest::keyClick(fx.form.get(), Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(fx.form->HScroll2->Min(), -452);
        QTest::keyClick(fx.form.get(), Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(fx.form->HScroll2->Min(), 0);

        for (int i = 0; i < 60; ++i)
            QTest::mouseClick(fx.form->SSCommand2, Qt::LeftButton);
        QVERIFY(fx.form->Image3->WidthF() < 20);
        QVERIFY(fx.form->Image3->WidthF() > 0);
        QCOMPARE(fx.form->HScroll2->Min(), 4515 - qRound(fx.form->Image3->WidthF()));
        QCOMPARE(fx.form->Check1->Value(), 1);
    }

    // The close buttons: "X" of the high-resolution view narrows and centres
    // the window and disables LCM, Image3 keeping its picture; "X" of the
    // low-resolution view parks Frame17 and disables LCM.
    void closeButtons() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        const gb::PicturePtr shown = fx.form->Image3->Picture();
        QTest::mouseClick(fx.form->SSCommand8, Qt::LeftButton);
        QVERIFY(!fx.form->LCM->isEnabled());
        QCOMPARE(fx.form->Width(), 5955);
        QCOMPARE(fx.form->SSPanel9->Width(), 389 * 15);
        QCOMPARE(fx.form->Frame25->Width(), 5715);
        QCOMPARE(fx.form->status->Width(), 381 * 15);
        QCOMPARE(fx.form->Left(), (15360 - 5955) / 2);
        QCOMPARE(fx.form->Top(), (11520 - 5895) / 2);
        QCOMPARE(fx.form->Image3->Picture(), shown);

        QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.pressEnter(QStringLiteral("PIC.BMP")));
        QCOMPARE(fx.form->Frame17->Top(), 60);
        QVERIFY(fx.form->LCM->isEnabled());
        QTest::mouseClick(fx.form->SSCommand6, Qt::LeftButton);
        QCOMPARE(fx.form->Frame17->Top(), 5000);
        QVERIFY(!fx.form->LCM->isEnabled());
    }

    void unreadablePicture_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("fallBack");
        QTest::newRow("high") << true << false;
        QTest::newRow("low") << false << false;
        QTest::newRow("both views after a fall-back") << true << true;
    }
    // A file that is no picture gives one message naming the file and the
    // reason, and the view keeps the picture it showed.
    void unreadablePicture() {
        QFETCH(bool, high);
        QFETCH(bool, fallBack);
        ViewFixture fx;
        fx.writePicture(QStringLiteral("GOOD.BMP"), 200, 100);
        fx.writeFile(QStringLiteral("BAD.BMP"), "BM this is not a bitmap at all");
        fx.showFolder();
        if (!high)
            QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.doubleClick(QStringLiteral("GOOD.BMP")));
        const ViewControls view = viewOf(*fx.form, high);
        const gb::PicturePtr shown = view.image->Picture();
        QVERIFY(shown);
        if (fallBack)
            fx.changeScreen(800, 600);
        QVERIFY(fx.doubleClick(QStringLiteral("BAD.BMP")));

        const int expectedMessages = fallBack ? 2 : 1; // the screen message first
        QCOMPARE(fx.dialogs.shown.size(), expectedMessages);
        const auto& msg = fx.dialogs.shown.last();
        QVERIFY2(msg.prompt.contains(QStringLiteral("C:\\PICS\\BAD.BMP")), qPrintable(msg.prompt));
        QVERIFY(msg.prompt.size() > QStringLiteral("C:\\PICS\\BAD.BMP").size() + 25);
        QCOMPARE(view.image->Picture(), shown);
        QCOMPARE(QSize(view.image->Width(), view.image->Height()), QSize(3000, 1500));
        QCOMPARE(view.h->Min(), 1515);
        QVERIFY(fx.form->Text1->Text().endsWith(QStringLiteral("BAD.BMP")));
    }

    // Enter in an empty file list names the folder in Text1: the user is told
    // that it cannot be shown and the views stay empty.
    void enterWithoutSelection() {
        ViewFixture fx;
        fx.writeFile(QStringLiteral("README.TXT"), "not listed");
        fx.showFolder();
        QCOMPARE(fx.form->File1->count(), 0);
        fx.form->File1->setFocus();
        QTest::keyClick(fx.form->File1, Qt::Key_Return);
        QVERIFY(gbtest::waitForPictures());
        QCOMPARE(fx.form->Text1->Text(), QStringLiteral("C:\\PICS\\"));
        QCOMPARE(fx.dialogs.shown.size(), 1);
        QVERIFY(fx.dialogs.shown.first().prompt.contains(QStringLiteral("\"C:\\PICS\\\"")));
        QVERIFY(!fx.form->Image3->Picture());
        QCOMPARE(fx.form->HScroll2->Min(), 0);
        QCOMPARE(fx.form->VScroll2->Min(), 0);
    }

    void fullScreenOpeners_data() {
        QTest::addColumn<QString>("control");
        for (const char* name :
             {"Image1", "Image3", "SSPanel2", "SSPanel3", "SSCommand13", "SSCommand18"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Each of the six controls opens Form6: white, caption-less, the size of
    // the screen, the picture at natural size at the top-left corner.
    void fullScreenOpeners() {
        QFETCH(QString, control);
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        // Both views in sight: the low one over the pages, the high one beside.
        fx.form->Frame17->setTop(60);
        auto* w = fx.form->findChild<QWidget*>(control);
        QVERIFY(w);
        // Panels are clicked in a corner the picture does not cover.
        const QPoint at = control.startsWith(QStringLiteral("SSPanel"))
                              ? QPoint(w->width() - 4, w->height() - 4)
                              : QPoint(4, 4);
        GeometryAtShow shown;
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QVERIFY(gbtest::waitForPictures());

        gb::Form6* f6 = fullScreenWindow();
        // The window is already at the screen's place and size when it maps.
        QCOMPARE(shown.seen, QList<QRect>{QRect(0, 0, 1024, 768)});
        QVERIFY(f6);
        QCOMPARE(QApplication::topLevelWidgets().count(f6), 1);
        QVERIFY(f6->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(QRect(f6->Left(), f6->Top(), f6->Width(), f6->Height()),
                 QRect(0, 0, 15360, 11520));
        QCOMPARE(f6->full->Width(), 3000);
        QCOMPARE(f6->full->Height(), 1500);
        const QImage shot = f6->grab().toImage();
        QCOMPARE(shot.size(), QSize(1024, 768));
        QCOMPARE(shot.pixelColor(1, 1), kTopLeft);
        QCOMPARE(shot.pixelColor(198, 98), kBottomRight);
        QCOMPARE(shot.pixelColor(1000, 700), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(500, 50), QColor(Qt::white));
    }

    void fullScreenClosing_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << "Escape" << true;
        QTest::newRow("Enter") << "Enter" << false;
        QTest::newRow("arrow key") << "Right" << false;
        QTest::newRow("letter") << "A" << false;
        QTest::newRow("click on the picture") << "picture" << true;
        QTest::newRow("click on the white") << "window" << true;
    }
    // Escape or a click closes Form6 and destroys it; other keys do nothing.
    void fullScreenClosing() {
        QFETCH(QString, gesture);
        QFETCH(bool, closes);
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        QTest::mouseClick(fx.form->SSCommand18, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());
        QPointer<gb::Form6> f6 = fullScreenWindow();
        QVERIFY(f6);
        if (gesture == QStringLiteral("Escape"))
            QTest::keyClick(f6, Qt::Key_Escape);
        else if (gesture == QStringLiteral("Enter"))
            QTest::keyClick(f6, Qt::Key_Return);
        else if (gesture == QStringLiteral("Right"))
            QTest::keyClick(f6, Qt::Key_Right);
        else if (gesture == QStringLiteral("A"))
            QTest::keyClick(f6, Qt::Key_A);
        else if (gesture == QStringLiteral("picture"))
            QTest::mouseClick(f6->full, Qt::LeftButton, {}, QPoint(10, 10));
        else
            QTest::mouseClick(f6->client(), Qt::LeftButton, {}, QPoint(600, 600));
        if (closes) {
            QTRY_VERIFY(f6.isNull());
            // The next opening creates the window anew.
            QTest::mouseClick(fx.form->SSCommand18, Qt::LeftButton);
            QVERIFY(gbtest::waitForPictures());
            QVERIFY(fullScreenWindow());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!f6.isNull());
            QVERIFY(f6->isVisible());
        }
    }

    // With stretching on the picture fills the screen. The screen is the
    // display's own size: the window is in the full-screen state, which
    // covers the whole display.
    void fullScreenStretched() {
        ViewFixture fx(1024, 768);
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.click(QStringLiteral("PIC.BMP")));
        QTest::mouseClick(fx.form->Check2, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());
        QTest::mouseClick(fx.form->SSCommand13, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());
        gb::Form6* f6 = fullScreenWindow();
        QVERIFY(f6);
        QVERIFY(f6->full->Stretch());
        QCOMPARE(QSize(f6->full->Width(), f6->full->Height()), QSize(15360, 11520));
        QCOMPARE(QSize(f6->Width(), f6->Height()), QSize(15360, 11520));
        QVERIFY(f6->windowState() & Qt::WindowFullScreen);
        const QImage shot = f6->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), kBottomRight);
    }

    // Form6 reads Text1 when it opens: after a single click on another file
    // it shows that file, while the view keeps the one it opened.
    void fullScreenShowsTheSelectedFile() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("FIRST.BMP"), 200, 100);
        fx.writePicture(QStringLiteral("SECOND.BMP"), 50, 40);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("FIRST.BMP")));
        QVERIFY(fx.click(QStringLiteral("SECOND.BMP")));
        QVERIFY2(fx.form->Text1->Text().endsWith(QStringLiteral("SECOND.BMP")),
                 qPrintable(fx.form->Text1->Text()));
        QCOMPARE(fx.form->Image3->Width(), 3000);
        QTest::mouseClick(fx.form->Image3, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(gbtest::waitForPictures());
        gb::Form6* f6 = fullScreenWindow();
        QVERIFY(f6);
        QCOMPARE(QSize(f6->full->Width(), f6->full->Height()), QSize(750, 600));
    }

    // The preview, both views and the full-screen window showing one file
    // hold one decoded picture between them.
    void onePictureForEveryView() {
        ViewFixture fx;
        fx.writePicture(QStringLiteral("PIC.BMP"), 200, 100);
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("PIC.BMP")));
        fx.form->Frame17->setTop(60);
        QTest::mouseClick(fx.form->Option2, Qt::LeftButton);
        QVERIFY(fx.pressEnter(QStringLiteral("PIC.BMP")));
        QTest::mouseClick(fx.form->SSCommand18, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());
        gb::Form6* f6 = fullScreenWindow();
        QVERIFY(f6);
        const gb::PicturePtr shown = fx.form->Image2->Picture();
        QVERIFY(shown);
        QCOMPARE(fx.form->Image1->Picture(), shown);
        QCOMPARE(fx.form->Image3->Picture(), shown);
        QCOMPARE(f6->full->Picture(), shown);
    }

    // An unreadable current picture gives a message and no full-screen window.
    void fullScreenUnreadable() {
        ViewFixture fx;
        fx.writeFile(QStringLiteral("BAD.BMP"), QByteArray(100, 'x'));
        fx.showFolder();
        QVERIFY(fx.doubleClick(QStringLiteral("BAD.BMP")));
        fx.dialogs.shown.clear();
        QTest::mouseClick(fx.form->SSCommand18, Qt::LeftButton);
        QVERIFY(gbtest::waitForPictures());
        QCOMPARE(fx.dialogs.shown.size(), 1);
        QVERIFY(fx.dialogs.shown.first().prompt.contains(QStringLiteral("C:\\PICS\\BAD.BMP")));
        QVERIFY(!fullScreenWindow());
    }
};

QTEST_MAIN(TestFullView)
#include "test_full_view.moc"
