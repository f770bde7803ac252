// The File Format Help window: its controls as tabled, the six topics word
// for word, and the way back to the window that opened it.
#include "formathelp/form11.h"
#include "formathelp/topics.h"
#include "support/test_env.h"

#include <QPointer>
#include <QTest>

using gbtest::ScopedScreen;

namespace {

struct Expected {
    const char* option;
    const char* description;
    const char* formats;
};

// Typed out independently of the program's table: a changed space shows.
const Expected kTopics[] = {
    {"SSOption1",
     "This format is mainly used for quickly browsing through Bitmaps (BMP,DIB,RLE), Clip Art "
     "(Wmf,Emf),  Icon Files (Ico) and Windows95 Cursor Files (Cur).   You can also view these "
     "formats in full screen, stretch them to fit your window area and zoom in on them to get a "
     "better look at the details of a certain image.",
     "BMP , WMF , RLE , DIB , EMF , ICO , CUR"},
    {"SSOption2",
     "This format is for playing MIDI files, which is a very common format used by many "
     "platforms.  When it comes to MIDI the better your sound card the better the result you "
     "get.  Such sound cards specifically designed to handle the playing of MIDI files have a "
     "feature called WAVE-TABLE.  If you enjoy MIDI you might want to look into this further.",
     "MID , RMI"},
    {"SSOption3",
     "This format is the standard Microsoft Windows sound format used by most windows "
     "applications to generate sound effects and voice.  You can easily browse through your "
     "library of sound effects using glimmerbox's no-fuss click and play interface!  Glimmerbox "
     "automatically uses your soundcards BEST settings to play sound the way they are supposed "
     "to be played!",
     "WAV"},
    {"SSOption4",
     "This format is for the playing of AVI and MOV files which are Video for Windows and "
     "Quicktime respectively.  These formats are movie formats used by most developers to show "
     "live motion video on your computer.  As always, the faster your computer the better the "
     "videos will display!  Glimmerbox will automatically take advantage of any new codecs "
     "(Video for Windows Formats) that are installed later by another application or yourself!",
     "AVI, MOV"},
    {"SSOption5",
     "Quite simply, this is a format used by all audio based CDs in the music store at the "
     "mall.  You can pop in your favourite album and use the Glimmerbox player to have quick "
     "access to all of your CD tracks!",
     "CD Audio tracks or Mixed Data CDs"},
    {"SSOption6",
     "You can replace your Windows95 Startup, Shutdown, and Turn-Off Logo Screens with this "
     "feature.  NOTE: Files *must* be BMPs at 320x400 in 256 colors to work. You can use a "
     "shareware image editor to do this for you such as paintshop pro.  Look in "
     "https://glimmerbox.example.org/ for such utilities.",
     "Bitmap to logo conversion"},
};

gb::OptionButton* option(gb::Form11& f, const QString& name) {
    return f.findChild<gb::OptionButton*>(name);
}

// Clicks an option the way a user does, in the middle of its round button.
void clickOption(gb::OptionButton* o) {
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
}

} // namespace

class TestForm11 : public QObject {
    Q_OBJECT

    // Stands in for the main window that hides while the help is open.
    std::unique_ptr<gb::Form> mainWindow() {
        auto w = std::make_unique<gb::Form>();
        w->setObjectName(QStringLiteral("Form1"));
        w->Move(1500, 900, 5955, 5895);
        return w;
    }

private slots:
    // The window and every control sit where the table puts them, in the
    // right container, with the tabled captions.
    void controlsAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::newRow("SSPanel1") << "SSPanel1"
                                  << "client" << QRect(60, 60, 5295, 4635) << "";
        QTest::newRow("Frame1") << "Frame1"
                                << "SSPanel1" << QRect(180, 120, 4995, 4335) << "";
        QTest::newRow("Label3") << "Label3"
                                << "Frame1" << QRect(180, 180, 4575, 1935) << "";
        QTest::newRow("Frame16") << "Frame16"
                                 << "Frame1" << QRect(180, 2160, 4575, 1215) << "";
        QTest::newRow("SSOption1") << "SSOption1"
                                   << "Frame16" << QRect(660, 240, 1095, 255) << "Images";
        QTest::newRow("SSOption2") << "SSOption2"
                                   << "Frame16" << QRect(660, 540, 1095, 255) << "Music";
        QTest::newRow("SSOption3") << "SSOption3"
                                   << "Frame16" << QRect(660, 840, 1095, 255) << "Sound";
        QTest::newRow("SSOption4") << "SSOption4"
                                   << "Frame16" << QRect(2820, 240, 1095, 255) << "Video";
        QTest::newRow("SSOption5") << "SSOption5"
                                   << "Frame16" << QRect(2820, 540, 1095, 255) << "CD Audio";
        QTest::newRow("SSOption6") << "SSOption6"
                                   << "Frame16" << QRect(2820, 840, 1395, 255) << "Logo Changer";
        QTest::newRow("Label1") << "Label1"
                                << "Frame1" << QRect(180, 3420, 4575, 255) << "";
        QTest::newRow("SSPanel2") << "SSPanel2"
                                  << "Frame1" << QRect(180, 3660, 4575, 615) << "";
        QTest::newRow("SSCommand1") << "SSCommand1"
                                    << "SSPanel2" << QRect(120, 120, 4335, 375) << "&Ok";
    }
    void controlsAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        gb::Form11 help(nullptr);
        auto* w = help.findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), container);
        auto* c = dynamic_cast<gb::Control*>(w);
        QVERIFY(c);
        QCOMPARE(QRect(c->Left(), c->Top(), c->Width(), c->Height()), twips);
        QCOMPARE(w->geometry(),
                 QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(b->text(), caption);
    }

    // The window is 5415 x 4755 twips with its caption, centred on the screen
    // when it loads, and its two labels use the tabled fonts and colours.
    void windowAndLabels_data() {
        QTest::addColumn<int>("screenW");
        QTest::addColumn<int>("screenH");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("640x480") << 640 << 480 << 2092 << 1222;
        QTest::newRow("1024x768") << 1024 << 768 << 4972 << 3382;
    }
    void windowAndLabels() {
        QFETCH(int, screenW);
        QFETCH(int, screenH);
        QFETCH(int, left);
        QFETCH(int, top);
        ScopedScreen screen(screenW, screenH);
        gb::Form11 help(nullptr);
        QCOMPARE(help.objectName(), QStringLiteral("Form11"));
        QCOMPARE(help.windowTitle(), QStringLiteral("Glimmerbox 2.01 File Format Help"));
        QCOMPARE(help.Width(), 5415);
        QCOMPARE(help.Height(), 4755);
        QCOMPARE(help.Left(), left);
        QCOMPARE(help.Top(), top);
        QVERIFY(!(help.windowFlags() & Qt::WindowCloseButtonHint));
        // The window manager is asked for a title and a border only.
        const std::optional<gb::FrameRequest> frame = help.frameRequest();
        QVERIFY(frame);
        QCOMPARE(frame->decorations,
                 quint32(gb::FrameRequest::DecorBorder | gb::FrameRequest::DecorTitle));

        for (gb::Label* label : {help.Label3, help.Label1}) {
            QCOMPARE(label->font().pointSizeF(), 8.25);
            QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
            QVERIFY(label->autoFillBackground());
        }
        QVERIFY(help.Label3->font().bold());
        QVERIFY(!help.Label1->font().bold());
        QVERIFY(help.Label3->wordWrap());
    }

    // A new window shows "Images": its option selected and its texts shown.
    void opensOnImages() {
        gb::Form11 help(nullptr);
        QVERIFY(help.SSOption1->Value());
        for (auto* o :
             {help.SSOption2, help.SSOption3, help.SSOption4, help.SSOption5, help.SSOption6})
            QVERIFY(!o->Value());
        QCOMPARE(help.Label3->text(), QString::fromLatin1(kTopics[0].description));
        QCOMPARE(help.Label1->text(), QString::fromLatin1(kTopics[0].formats));
    }

    // Clicking an option shows that topic's description and formats exactly,
    // double and triple spaces included.
    void topicTexts_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(kTopics[i].option) << i;
    }
    void topicTexts() {
        QFETCH(int, index);
        gb::Form11 help(nullptr);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        // Start from another topic so that the click has something to change.
        clickOption(
            option(help, index == 3 ? QStringLiteral("SSOption1") : QStringLiteral("SSOption4")));
        clickOption(option(help, QString::fromLatin1(kTopics[index].option)));
        QVERIFY(option(help, QString::fromLatin1(kTopics[index].option))->Value());
        QCOMPARE(help.Label3->text(), QString::fromLatin1(kTopics[index].description));
        QCOMPARE(help.Label1->text(), QString::fromLatin1(kTopics[index].formats));
        QCOMPARE(gb::formatTopics().at(std::size_t(index)).description,
                 QString::fromLatin1(kTopics[index].description));
    }

    // Choosing the topic that is already selected leaves both texts and the
    // selection as they are.
    void choosingSelectedTopicAgain() {
        gb::Form11 help(nullptr);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        clickOption(help.SSOption1);
        QVERIFY(help.SSOption1->Value());
        QCOMPARE(help.Label3->text(), QString::fromLatin1(kTopics[0].description));
        clickOption(help.SSOption4);
        const QString description = help.Label3->text();
        const QString formats = help.Label1->text();
        clickOption(help.SSOption4);
        QVERIFY(help.SSOption4->Value());
        QVERIFY(!help.SSOption1->Value());
        QCOMPARE(help.Label3->text(), description);
        QCOMPARE(help.Label1->text(), formats);
        QCOMPARE(help.Label1->text(), QStringLiteral("AVI, MOV"));
    }

    // Ok, its access key and the frame's close gesture all destroy the help
    // window and show the main window again where it was.
    void closingBringsBackTheMainWindow_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ok clicked") << "click";
        QTest::newRow("Alt+O") << "key";
        QTest::newRow("frame closed") << "frame";
    }
    void closingBringsBackTheMainWindow() {
        QFETCH(QString, how);
        auto main = mainWindow();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        const QPoint where = main->pos();
        main->hide();
        QPointer<gb::Form11> help = new gb::Form11(main.get());
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help.data()));
        QVERIFY(!main->isVisible());

        if (how == QLatin1String("click"))
            QTest::mouseClick(help->SSCommand1, Qt::LeftButton);
        else if (how == QLatin1String("key"))
            QTest::keyClick(help.data(), Qt::Key_O, Qt::AltModifier);
        else
            help->close();
        // A button's access key clicks it after a short animation.
        QTRY_VERIFY(main->isVisible());
        QTRY_VERIFY(help.isNull());
        QCOMPARE(main->pos(), where);
        QCOMPARE(main->Left(), 1500);
        QCOMPARE(main->Top(), 900);
    }

    // A second close while the window is already going shows the main window
    // once and does not destroy the window twice.
    void closingTwice() {
        auto main = mainWindow();
        QPointer<gb::Form11> help = new gb::Form11(main.get());
        help->show();
        int shows = 0;
        struct ShowCounter : QObject {
            int* n;
            explicit ShowCounter(int* count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Show)
                    ++*n;
                return false;
            }
        } counter(&shows);
        main->installEventFilter(&counter);
        help->SSCommand1_Click();
        help->close();
        help->SSCommand1_Click();
        QTRY_VERIFY(help.isNull());
        QCOMPARE(shows, 1);
        main->removeEventFilter(&counter);
    }
};

QTEST_MAIN(TestForm11)
#include "test_form11.moc"
