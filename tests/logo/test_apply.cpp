// The logo panel: its controls, opening and closing it around the full-size
// views, the preview of the installed logos and applying a new logo.
#include "browse/picture_request.h"
#include "logo/logo_fixture.h"
#include "support/widgets.h"

#include <QTest>

using logotest::bmp;
using logotest::kShutdown;
using logotest::kStartup;
using logotest::kTurnOff;
using logotest::LogoWindow;
using logotest::Snapshot;

namespace {

const QColor kRed(200, 0, 0);
const QColor kGreen(0, 160, 0);
const QColor kBlue(0, 0, 200);
const QColor kYellow(230, 220, 0);

// Some pixel of the control lies inside its parents' visible areas.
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

// The three installed logos in distinct colours.
void installLogos(LogoWindow& w) {
    w.write(kStartup, bmp(kRed));
    w.write(kShutdown, bmp(kGreen));
    w.write(kTurnOff, bmp(kBlue));
}

gb::OptionButton* option(gb::Form1& form, const QString& name) {
    return form.findChild<gb::OptionButton*>(name);
}

} // namespace

class TestApply : public QObject {
    Q_OBJECT

private slots:
    // Every control of the logo panel has the container, place and caption
    // of its declaration.
    void panelControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::newRow("SSPanel10") << "SSPanel10" << "" << QRect(480, 4995, 5115, 4035) << "";
        QTest::newRow("Frame24") << "Frame24" << "SSPanel10" << QRect(240, 240, 4635, 3195)
                                 << "Windows 95 Logo Changer";
        QTest::newRow("Option5") << "Option5" << "Frame24" << QRect(180, 660, 2715, 255)
                                 << "Change startup to current.";
        QTest::newRow("Option4") << "Option4" << "Frame24" << QRect(180, 960, 2775, 315)
                                 << "Change shutdown to current.";
        QTest::newRow("Option3") << "Option3" << "Frame24" << QRect(180, 1320, 2655, 255)
                                 << "Change turn-off to current.";
        QTest::newRow("SSPanel15") << "SSPanel15" << "Frame24" << QRect(120, 540, 2895, 1155) << "";
        QTest::newRow("Image4") << "Image4" << "Frame24" << QRect(3120, 540, 1395, 1155) << "";
        QTest::newRow("SSCommand12") << "SSCommand12" << "Frame24" << QRect(120, 1860, 4395, 315)
                                     << "Apply change";
        QTest::newRow("SSCommand10") << "SSCommand10" << "Frame24" << QRect(120, 2160, 4395, 315)
                                     << "Backup logo files";
        QTest::newRow("SSCommand5") << "SSCommand5" << "Frame24" << QRect(120, 2460, 4395, 315)
                                    << "Restore logo files from backup";
        QTest::newRow("SSCommand11") << "SSCommand11" << "Frame24" << QRect(120, 2760, 4395, 315)
                                     << "Close logo change menu";
        QTest::newRow("Label13") << "Label13" << "SSPanel10" << QRect(240, 3600, 4635, 255)
                                 << "Files must be  BMP, 320x400 Resolution and 256 colors";
    }
    void panelControls() {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        LogoWindow w;
        QWidget* c = w.form->findChild<QWidget*>(name);
        QVERIFY(c);
        auto* control = dynamic_cast<gb::Control*>(c);
        QVERIFY(control);
        QCOMPARE(QRect(control->Left(), control->Top(), control->Width(), control->Height()), twips);
        if (!container.isEmpty())
            QCOMPARE(c->parentWidget()->objectName(), container);
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            QCOMPARE(b->text(), caption);
        else if (auto* l = qobject_cast<QLabel*>(c))
            QCOMPARE(l->text(), caption);
        else if (auto* f = qobject_cast<gb::Frame*>(c))
            QCOMPARE(f->Caption(), caption);
        else if (auto* p = qobject_cast<gb::Panel3D*>(c))
            QCOMPARE(p->Caption(), caption);
    }

    // At start the shutdown option is the selected one of the group and the
    // preview, empty, stretches what it shows.
    void panelAtStart() {
        LogoWindow w;
        QVERIFY(w.form->Option4->Value());
        QVERIFY(!w.form->Option5->Value());
        QVERIFY(!w.form->Option3->Value());
        QVERIFY(w.form->Image4->Stretch());
        QVERIFY(!w.form->Image4->Picture());
        QVERIFY(!seen(w.form->SSPanel10));
    }

    // A disabled Logo Change Menu entry opens nothing, by menu or by Ctrl+L.
    void disabledMenuEntryOpensNothing() {
        LogoWindow w;
        installLogos(w);
        w.form->LCM->trigger();
        QTest::keyClick(w.form.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(w.form->SSPanel10->Top(), 4995);
        QVERIFY(!seen(w.form->SSPanel10));
        QCOMPARE(w.previewColour(), w.emptyPreview);
    }

    // Opening brings the panel over the current page and keeps it there when
    // the page changes; closing parks it at 5000 out of sight.
    void openAndClose() {
        LogoWindow w;
        installLogos(w);
        w.form->SSTab1->setTab(2);
        w.form->LCM->setEnabled(true);
        QTest::keyClick(w.form.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(w.form->SSPanel10->Top(), 300);
        QCOMPARE(w.form->SSPanel10->Left(), 480);
        QVERIFY(seen(w.form->SSPanel10));
        QVERIFY(seen(w.form->SSCommand12));
        for (int tab : {0, 5, 3}) {
            w.form->SSTab1->setTab(tab);
            QVERIFY(seen(w.form->SSPanel10));
        }
        w.click(w.form->SSCommand11);
        QCOMPARE(w.form->SSPanel10->Top(), 5000);
        QVERIFY(!seen(w.form->SSPanel10));
    }

    // The low-resolution view over the pages is hidden while the panel is
    // open and comes back as it was; a parked view and the high-resolution
    // view beside the tab control are left alone.
    void fullSizeViewsAroundThePanel_data() {
        QTest::addColumn<int>("frame17Top");
        QTest::addColumn<bool>("hiddenWhileOpen");
        QTest::newRow("low-resolution view shown") << 60 << true;
        QTest::newRow("low-resolution view parked") << 5000 << false;
    }
    void fullSizeViewsAroundThePanel() {
        QFETCH(int, frame17Top);
        QFETCH(bool, hiddenWhileOpen);
        LogoWindow w;
        installLogos(w);
        gb::Form1& f = *w.form;
        f.Frame17->setTop(frame17Top);
        f.Check2->setValue(1);
        f.Frame20->show();
        const QRect frame20 = f.Frame20->geometry();

        w.openPanel();
        QCOMPARE(f.Frame17->Visible(), !hiddenWhileOpen);
        QCOMPARE(f.Frame17->Top(), frame17Top);
        QVERIFY(f.Frame20->isVisible());
        QCOMPARE(f.Frame20->geometry(), frame20);
        QVERIFY(seen(f.SSPanel10));

        // Opening again while open changes nothing about the view.
        w.openPanel();
        QCOMPARE(f.Frame17->Visible(), !hiddenWhileOpen);

        w.click(f.SSCommand11);
        QVERIFY(f.Frame17->Visible());
        QCOMPARE(f.Frame17->Top(), frame17Top);
        QCOMPARE(f.Check2->Value(), 1);
        QCOMPARE(seen(f.Frame17), frame17Top == 60);
        QVERIFY(f.Frame20->isVisible());
        QCOMPARE(f.Frame20->geometry(), frame20);
    }

    // Opened from a picture shown in either full-size view: the view over the
    // pages makes way and comes back with its picture, the view beside the
    // tab control stays in sight, and the shown picture is what gets applied.
    void openedFromTheFullSizeView_data() {
        QTest::addColumn<bool>("lowResolution");
        QTest::newRow("high resolution") << false;
        QTest::newRow("low resolution") << true;
    }
    void openedFromTheFullSizeView() {
        QFETCH(bool, lowResolution);
        LogoWindow w;
        installLogos(w);
        const QByteArray picture = bmp(kYellow, QSize(320, 400));
        w.write(QStringLiteral("PICS/NEW.BMP"), picture);
        gb::Form1& f = *w.form;
        if (lowResolution)
            w.click(f.Option2);
        f.File1->setPath(QStringLiteral("C:\\PICS"));
        const QModelIndexList items = gbtest::rowsShowing(f.File1, QStringLiteral("NEW.BMP"));
        QCOMPARE(items.size(), 1);
        f.File1->setListIndex(items.first().row());
        QTest::keyClick(f.File1, Qt::Key_Return);
        QVERIFY(f.LCM->isEnabled());
        QCOMPARE(f.Text1->Text(), QStringLiteral("C:\\PICS\\NEW.BMP"));
        // The view's picture is read in the background.
        QVERIFY(QTest::qWaitFor([] { return !gb::PictureRequest::anyBusy(); }, 30000));
        QWidget* view = lowResolution ? static_cast<QWidget*>(f.Frame17) : f.Frame20;
        QVERIFY(seen(view));

        QTest::keyClick(&f, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(seen(f.SSPanel10));
        QCOMPARE(w.previewColour(), kGreen);
        QCOMPARE(seen(view), !lowResolution);

        w.click(f.Option3);
        w.click(f.SSCommand12);
        QCOMPARE(w.prefix.readC(kTurnOff), picture);
        QCOMPARE(w.dialogs.shown.last().title, QStringLiteral("Success"));

        if (!lowResolution) {
            // Closing the view leaves the panel open; only the menu entry
            // becomes unavailable.
            w.click(f.SSCommand8);
            QVERIFY(!f.LCM->isEnabled());
            QCOMPARE(f.SSPanel10->Top(), 300);
            QVERIFY(seen(f.SSPanel10));
            return;
        }
        w.click(f.SSCommand11);
        QVERIFY(!seen(f.SSPanel10));
        QVERIFY(seen(f.Frame17));
        QCOMPARE(f.Frame17->Top(), 60);
        QVERIFY(f.Image1->Picture());
    }

    // Opening previews the shutdown logo whatever option is selected, and
    // leaves the selection as it was.
    void openingPreviewsTheShutdownLogo() {
        LogoWindow w;
        installLogos(w);
        w.openPanel();
        QCOMPARE(w.previewColour(), kGreen);
        w.click(w.form->Option5);
        QVERIFY(w.form->Option5->Value());
        QCOMPARE(w.previewColour(), kRed);
        w.openPanel();
        QCOMPARE(w.previewColour(), kGreen);
        QVERIFY(w.form->Option5->Value());
        QVERIFY(!w.form->Option4->Value());
        // The selection also survives closing and reopening.
        w.click(w.form->SSCommand11);
        w.openPanel();
        QVERIFY(w.form->Option5->Value());
        QCOMPARE(w.previewColour(), kGreen);
    }

    // When the shutdown logo cannot be loaded the panel opens with an empty
    // preview rather than whatever it showed before.
    void openingWithoutAShutdownLogoEmptiesThePreview_data() {
        QTest::addColumn<QByteArray>("shutdownBytes"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("this is not a bitmap\r\n");
    }
    void openingWithoutAShutdownLogoEmptiesThePreview() {
        QFETCH(QByteArray, shutdownBytes);
        LogoWindow w;
        w.write(kStartup, bmp(kRed));
        if (!shutdownBytes.isEmpty())
            w.write(kShutdown, shutdownBytes);
        w.openPanel();
        w.click(w.form->Option5);
        QCOMPARE(w.previewColour(), kRed);
        w.openPanel();
        QCOMPARE(w.form->SSPanel10->Top(), 300);
        QVERIFY(!w.form->Image4->Picture());
        QCOMPARE(w.previewColour(), w.emptyPreview);
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // Each option previews its own kind's installed logo; a missing file or
    // one that is no picture empties the preview instead of leaving another
    // kind's logo there.
    void optionPreview_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("brokenFile"); // written as text, "" for none
        QTest::addColumn<bool>("removeBroken");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("startup") << "Option3" << "Option5" << "" << false << kRed;
        QTest::newRow("shutdown") << "Option5" << "Option4" << "" << false << kGreen;
        QTest::newRow("turn-off") << "Option5" << "Option3" << "" << false << kBlue;
        QTest::newRow("startup missing") << "Option3" << "Option5" << kStartup << true << QColor();
        QTest::newRow("turn-off not a picture")
            << "Option4" << "Option3" << kTurnOff << false << QColor();
        QTest::newRow("shutdown missing") << "Option3" << "Option4" << kShutdown << true << QColor();
    }
    void optionPreview() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, brokenFile);
        QFETCH(bool, removeBroken);
        QFETCH(QColor, expected);
        LogoWindow w;
        installLogos(w);
        w.openPanel();
        w.click(option(*w.form, first));
        QVERIFY(w.previewColour() != w.emptyPreview);
        if (!brokenFile.isEmpty()) {
            if (removeBroken)
                QVERIFY(QFile::remove(w.host(brokenFile)));
            else
                w.write(brokenFile, "MZ not a bitmap");
        }
        w.click(option(*w.form, second));
        QVERIFY(option(*w.form, second)->Value());
        QCOMPARE(w.previewColour(), expected.isValid() ? expected : w.emptyPreview);
        QCOMPARE(bool(w.form->Image4->Picture()), expected.isValid());
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // Applying replaces only the selected kind's logo file with the bytes of
    // the file in Text1, whatever they are, creating it when missing, and
    // says so with that kind's prompt.
    void apply_data() {
        QTest::addColumn<QString>("windowsDir");
        QTest::addColumn<QString>("optionName");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("prompt");
        const QString startup = QStringLiteral(
            "The startup logo has been changed and if the image has proper format it will show on "
            "next boot-up.");
        const QString shutdown = QStringLiteral(
            "The shutdown logo has been changed and if the image has proper format it will show "
            "on next shut-down.");
        const QString turnOff = QStringLiteral(
            "The turn-off logo has been changed and if the image has proper format it will show "
            "on next shut-down.");
        const QByteArray logo = bmp(kYellow, QSize(320, 400));
        static const char kOdd[] = "\x00\x01 not a bitmap, not 320 x 400 \xff\r\n";
        const QByteArray odd(kOdd, sizeof kOdd - 1);
        QTest::newRow("turn-off") << "C:\\WINDOWS\\" << "Option3" << kTurnOff << true << logo
                                  << turnOff;
        QTest::newRow("shutdown") << "C:\\WINDOWS\\" << "Option4" << kShutdown << true << logo
                                  << shutdown;
        QTest::newRow("startup") << "C:\\WINDOWS\\" << "Option5" << kStartup << true << logo
                                 << startup;
        QTest::newRow("startup created") << "C:\\WINDOWS\\" << "Option5" << kStartup << false
                                         << logo << startup;
        QTest::newRow("not a logo-sized bitmap")
            << "C:\\WINDOWS\\" << "Option3" << kTurnOff << true << bmp(kYellow, QSize(7, 3))
            << turnOff;
        QTest::newRow("not a bitmap at all")
            << "C:\\WINDOWS\\" << "Option4" << kShutdown << true << odd << shutdown;
        QTest::newRow("empty file") << "C:\\WINDOWS\\" << "Option5" << kStartup << true
                                    << QByteArray() << startup;
        QTest::newRow("Windows folder in other case")
            << "c:\\windows\\" << "Option4" << kShutdown << true << logo << shutdown;
        // The Windows directory is taken exactly as written: without its
        // closing backslash the file name runs on from it.
        QTest::newRow("Windows directory without backslash")
            << "C:\\WIN" << "Option3" << "WINlogos.sys" << false << logo << turnOff;
    }
    void apply() {
        QFETCH(QString, windowsDir);
        QFETCH(QString, optionName);
        QFETCH(QString, target);
        QFETCH(bool, targetExists);
        QFETCH(QByteArray, picture);
        QFETCH(QString, prompt);
        LogoWindow w(windowsDir);
        installLogos(w);
        if (!targetExists && w.prefix.existsC(target))
            QVERIFY(QFile::remove(w.host(target)));
        for (int i = 0; i < 3; ++i)
            w.write(logotest::kBackup[i], "old backup " + QByteArray::number(i));
        w.write(QStringLiteral("PICS/NEW.BMP"), picture);
        w.form->Text1->setText(QStringLiteral("C:\\PICS\\NEW.BMP"));
        Snapshot expected = w.snapshot();
        expected[target] = picture;

        w.openPanel();
        w.click(option(*w.form, optionName));
        w.click(w.form->SSCommand12);

        QCOMPARE(w.snapshot(), expected);
        QCOMPARE(w.dialogs.count(QStringLiteral("message")), 1);
        QCOMPARE(w.dialogs.shown.last().title, QStringLiteral("Success"));
        QCOMPARE(w.dialogs.shown.last().prompt, prompt);
    }

    // When the new logo cannot be put in place, every logo file stays
    // exactly as it was, nothing is left behind, and the message names the
    // logo file and why it was not changed.
    void applyFailureKeepsTheOldLogo_data() {
        QTest::addColumn<QString>("windowsDir");
        QTest::addColumn<QString>("optionName");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("readOnly"); // drive C relative, "" for none
        QTest::addColumn<QString>("logoPath");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only turn-off logo")
            << "C:\\WINDOWS\\" << "Option3" << "C:\\PICS\\NEW.BMP" << kTurnOff
            << "C:\\WINDOWS\\logos.sys" << "write-protected";
        QTest::newRow("read-only startup logo")
            << "C:\\WINDOWS\\" << "Option5" << "C:\\PICS\\NEW.BMP" << kStartup << "c:\\logo.sys"
            << "write-protected";
        QTest::newRow("missing picture") << "C:\\WINDOWS\\" << "Option4" << "C:\\PICS\\GONE.BMP"
                                         << "" << "C:\\WINDOWS\\logow.sys" << "GONE.BMP";
        QTest::newRow("picture path names a folder")
            << "C:\\WINDOWS\\" << "Option5" << "C:\\PICS" << "" << "c:\\logo.sys" << "folder";
        QTest::newRow("no picture chosen") << "C:\\WINDOWS\\" << "Option3" << "" << ""
                                           << "C:\\WINDOWS\\logos.sys" << "No picture";
        QTest::newRow("Windows directory missing")
            << "C:\\WIN95\\" << "Option4" << "C:\\PICS\\NEW.BMP" << ""
            << "C:\\WIN95\\logow.sys" << "cannot be written";
        QTest::newRow("drive of the picture not mapped")
            << "C:\\WINDOWS\\" << "Option3" << "Q:\\NEW.BMP" << "" << "C:\\WINDOWS\\logos.sys"
            << "Q:";
    }
    void applyFailureKeepsTheOldLogo() {
        QFETCH(QString, windowsDir);
        QFETCH(QString, optionName);
        QFETCH(QString, text1);
        QFETCH(QString, readOnly);
        QFETCH(QString, logoPath);
        QFETCH(QString, reason);
        LogoWindow w(windowsDir);
        installLogos(w);
        w.write(QStringLiteral("PICS/NEW.BMP"), bmp(kYellow, QSize(320, 400)));
        if (!readOnly.isEmpty())
            w.setReadOnly(readOnly, true);
        w.form->Text1->setText(text1);
        const Snapshot before = w.snapshot();

        w.openPanel();
        w.click(option(*w.form, optionName));
        const QColor preview = w.previewColour();
        w.click(w.form->SSCommand12);

        QCOMPARE(w.snapshot(), before);
        QCOMPARE(w.dialogs.count(QStringLiteral("message")), 1);
        const auto& shown = w.dialogs.shown.last();
        QVERIFY2(!shown.title.contains(QStringLiteral("Success"), Qt::CaseInsensitive),
                 qPrintable(shown.title));
        QVERIFY2(shown.prompt.contains(logoPath), qPrintable(shown.prompt));
        QVERIFY2(shown.prompt.contains(reason, Qt::CaseInsensitive), qPrintable(shown.prompt));
        QVERIFY(!shown.prompt.contains(QStringLiteral("has been changed and")));
        QCOMPARE(w.previewColour(), preview);
    }

    // Applying leaves the preview on the logo it showed; selecting another
    // option and then this one again shows the new logo.
    void applyKeepsThePreviewUntilReselected() {
        LogoWindow w;
        installLogos(w);
        w.write(QStringLiteral("PICS/NEW.BMP"), bmp(kYellow, QSize(320, 400)));
        w.form->Text1->setText(QStringLiteral("C:\\PICS\\NEW.BMP"));
        w.openPanel();
        w.click(w.form->Option3);
        QCOMPARE(w.previewColour(), kBlue);
        w.click(w.form->SSCommand12);
        QCOMPARE(w.dialogs.shown.last().title, QStringLiteral("Success"));
        QCOMPARE(w.previewColour(), kBlue);
        w.click(w.form->Option4);
        QCOMPARE(w.previewColour(), kGreen);
        w.click(w.form->Option3);
        QCOMPARE(w.previewColour(), kYellow);
    }
};

QTEST_MAIN(TestApply)
#include "test_apply.moc"
