// The picture preview: a selection in File1 writes Text1 first, then shows
// the picture stretched to 735 x 675 twips; a picture that cannot be read
// leaves the preview empty and says why without stopping the user.
#include "browse/picture_request.h"
#include "browse/preview.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/solid_bmp.h"
#include "support/test_env.h"
#include "support/widgets.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

namespace fs = std::filesystem;
using namespace gbtest;

class TestPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    fs::path oldCwd_;
    std::unique_ptr<gb::Form1> form_;

    QSize previewPixels() const {
        const gb::PicturePtr p = form_->Image2->Picture();
        return p ? p->pixelSize() : QSize();
    }

private slots:
    void init() {
        oldCwd_ = fs::current_path();
        prefix_ = std::make_unique<TempPrefix>();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        prefix_->writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        prefix_->writeC(QStringLiteral("Pics/a_wide.bmp"), solidBmp(QSize(400, 50), Qt::red));
        prefix_->writeC(QStringLiteral("Pics/b_tiny.bmp"), solidBmp(QSize(3, 2), Qt::green));
        prefix_->writeC(QStringLiteral("Pics/c_bad.bmp"), QByteArray("this is no picture"));
        prefix_->writeC(QStringLiteral("Pics/d_really_bmp.dib"), solidBmp(QSize(20, 30), Qt::blue));
        prefix_->writeC(QStringLiteral("Pics/e_empty.ico"), QByteArray());
        fs::current_path(prefix_->driveC() / "Pics");
        form_ = gb::Form5(gb::Files::system(), *dialogs_).Form_Load();
        QVERIFY(form_);
    }
    void cleanup() {
        form_.reset();
        fs::current_path(oldCwd_);
        dialogs_.reset();
        prefix_.reset();
    }

    // Whatever its proportions, a picture fills the preview box exactly.
    void pictureFillsTheBox() {
        QVERIFY(!form_->Image2->Picture());
        clickRow(form_->File1, 0);
        QCOMPARE(form_->Text1->Text(), QStringLiteral("C:\\Pics\\a_wide.bmp"));
        QTRY_COMPARE(previewPixels(), QSize(400, 50));
        QCOMPARE(form_->Image2->Width(), 735);
        QCOMPARE(form_->Image2->Height(), 675);
        QCOMPARE(form_->Image2->size(), QSize(49, 45));
        const QImage shown = form_->Image2->grab().toImage();
        QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(47, 43), QColor(Qt::red));
    }

    // Arrow keys move the selection and the preview follows.
    void arrowKeysUpdateThePreview() {
        clickRow(form_->File1, 0);
        QTRY_COMPARE(previewPixels(), QSize(400, 50));
        QTest::keyClick(form_->File1, Qt::Key_Down);
        QCOMPARE(form_->Text1->Text(), QStringLiteral("C:\\Pics\\b_tiny.bmp"));
        QTRY_COMPARE(previewPixels(), QSize(3, 2));
    }

    // A file that is no picture: Text1 names it, the preview goes empty and
    // its tooltip and accessible description give the reason; no message box
    // interrupts browsing. The next good file shows and clears the reason.
    void unreadablePictureIsExplainedQuietly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("garbage") << "c_bad.bmp";
        QTest::newRow("empty") << "e_empty.ico";
    }
    void unreadablePictureIsExplainedQuietly() {
        QFETCH(QString, name);
        clickRow(form_->File1, rowOf(form_->File1, QStringLiteral("b_tiny.bmp")));
        QTRY_COMPARE(previewPixels(), QSize(3, 2));
        clickRow(form_->File1, rowOf(form_->File1, name));
        const QString path = QStringLiteral("C:\\Pics\\") + name;
        QCOMPARE(form_->Text1->Text(), path);
        QTRY_VERIFY(!form_->Image2->Picture());
        QVERIFY(form_->Image2->toolTip().contains(path));
        QVERIFY(form_->Image2->toolTip().contains(QStringLiteral("cannot be shown")));
        QCOMPARE(form_->Image2->accessibleDescription(), form_->Image2->toolTip());
        QCOMPARE(dialogs_->count("message"), 0);

        clickRow(form_->File1, rowOf(form_->File1, QStringLiteral("a_wide.bmp")));
        QTRY_COMPARE(previewPixels(), QSize(400, 50));
        QVERIFY(form_->Image2->toolTip().isEmpty());
        QVERIFY(form_->Image2->accessibleDescription().isEmpty());
        QCOMPARE(dialogs_->count("message"), 0);
    }

    // A double-click on a damaged file runs the open sequence (the wide
    // layout, Logo Change Menu) and shows exactly one message, titled as the
    // view's, whether or not the preview's load finished first.
    void doubleClickOnDamagedFileOpensWithOneMessage() {
        const int wideBefore = form_->width();
        doubleClickRow(form_->File1, rowOf(form_->File1, QStringLiteral("c_bad.bmp")));
        QTRY_VERIFY(!form_->Image2->toolTip().isEmpty());
        QVERIFY(form_->LCM->isEnabled());
        QVERIFY(form_->width() > wideBefore);
        QVERIFY(QTest::qWaitFor([] { return !gb::PictureRequest::anyBusy(); }, 30000));
        QCOMPARE(dialogs_->count("message"), 1);
        QCOMPARE(dialogs_->shown.last().title, QStringLiteral("Picture Not Shown"));
        QVERIFY(dialogs_->shown.last().prompt.contains(QStringLiteral("C:\\Pics\\c_bad.bmp")));
    }

    // The format is decided from the content: a BMP named .dib loads.
    void formatFromContent() {
        clickRow(form_->File1, rowOf(form_->File1, QStringLiteral("d_really_bmp.dib")));
        QTRY_COMPARE(previewPixels(), QSize(20, 30));
        QCOMPARE(dialogs_->count("message"), 0);
    }

    // Holding an arrow key through the list delivers only the latest
    // selection's picture.
    void latestSelectionWins() {
        clickRow(form_->File1, 0);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(form_->File1, Qt::Key_Down);
        QTest::keyClick(form_->File1, Qt::Key_Up); // back on d_really_bmp.dib
        QCOMPARE(form_->Text1->Text(), QStringLiteral("C:\\Pics\\d_really_bmp.dib"));
        QTRY_COMPARE(previewPixels(), QSize(20, 30));
        QTest::qWait(100);
        QCOMPARE(previewPixels(), QSize(20, 30));
        // The unreadable files passed on the way were never shown or reported.
        QCOMPARE(dialogs_->count("message"), 0);
        QVERIFY(form_->Image2->toolTip().isEmpty());
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
