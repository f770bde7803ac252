// Status-line hints: the pointer over a control puts its text on the status
// line; backgrounds blank it; every other control leaves it alone.
#include "shell/hints.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QAbstractButton>
#include <QTabBar>
#include <QMenuBar>
#include <QTest>

using namespace gbtest;

namespace {

const QString kSentinel = QStringLiteral("(previous hint)");

bool isUnder(QWidget* w, QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// The control (as the hints see it) under a window point. The menu bar is
// no part of the window's client area and belongs to no control.
QWidget* controlAt(gb::Form1& form, QPoint p) {
    QWidget* w = form.childAt(p);
    if (!w)
        return &form;
    if (w != form.client() && !form.client()->isAncestorOf(w))
        return nullptr;
    for (; w; w = w->parentWidget())
        if (dynamic_cast<gb::Control*>(w))
            return w;
    return nullptr;
}

} // namespace

class TestHints : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<gb::Form1> form_;

    // Brings a control into sight: its page, its overlay or the wide window.
    QWidget* reveal(const QString& name) {
        gb::Form1& f = *form_;
        f.SSPanel10->setTop(4995);
        f.Frame17->setTop(5000);
        f.setWidth(5955);
        QWidget* w = name == QLatin1String("Form1") ? &f : f.findChild<QWidget*>(name);
        if (!w)
            return nullptr;
        if (isUnder(w, f.SSPanel10))
            f.SSPanel10->setTop(300);
        if (isUnder(w, f.Frame17))
            f.Frame17->setTop(60);
        if (isUnder(w, f.Frame20))
            f.setWidth(11230);
        if (w == &f) // the background panel covers the client area; narrow it
            f.SSPanel9->setPixelWidth(200);
        for (int i = 0; i < f.SSTab1->Tabs(); ++i)
            if (isUnder(w, f.SSTab1->page(i)))
                f.SSTab1->setTab(i);
        QCoreApplication::processEvents();
        return w;
    }

    // A window point where the pointer is over the control itself.
    std::optional<QPoint> spotOn(QWidget* control) {
        gb::Form1& f = *form_;
        const QRect r(control->mapTo(&f, QPoint(0, 0)), control->size());
        for (int y = r.top() + 1; y < r.bottom(); y += 2)
            for (int x = r.left() + 1; x < r.right(); x += 2)
                if (f.rect().contains(x, y) && controlAt(f, QPoint(x, y)) == control)
                    return QPoint(x, y);
        return std::nullopt;
    }

    // The pointer moves only when it goes somewhere new: park it on the far
    // corner of the window first, then put the sentinel on the line.
    void parkPointer() {
        moveTo(QPoint(form_->width() - 1, form_->height() - 1));
        form_->status->setCaption(kSentinel);
    }

    // Pointer events go through the window, as the window system delivers
    // them, to the widget under the pointer.
    void moveTo(QPoint at) { QTest::mouseMove(form_->windowHandle(), at); }
    void pressAt(QPoint at, bool release = true) {
        QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, at);
        if (release)
            QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, at);
    }

    void act(gb::HintEvent event, QPoint at) {
        switch (event) {
        case gb::HintEvent::Move:
            moveTo(at);
            break;
        case gb::HintEvent::Press:
            pressAt(at, false);
            break;
        case gb::HintEvent::Click:
            pressAt(at, true);
            break;
        }
    }

private slots:
    void init() {
        prefix_ = std::make_unique<TempPrefix>();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        prefix_->writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        form_ = gb::Form5(gb::Files::system(), *dialogs_).Form_Load();
        QVERIFY(form_);
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() {
        form_.reset();
        dialogs_.reset();
        prefix_.reset();
    }

    // Every entry of the table, acted out with the real pointer, shows its
    // text (or blanks the line).
    void everyHint_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("text");
        for (const gb::Hint& h : gb::hintTable())
            QTest::addRow("%s %d", h.control, int(h.event))
                << QString::fromLatin1(h.control) << int(h.event) << QString::fromUtf8(h.text);
    }
    void everyHint() {
        QFETCH(QString, control);
        QFETCH(int, event);
        QFETCH(QString, text);
        QWidget* w = reveal(control);
        QVERIFY2(w, qPrintable(control));
        const std::optional<QPoint> at = spotOn(w);
        QVERIFY2(at, qPrintable(control + " has no uncovered spot"));
        parkPointer();
        act(gb::HintEvent(event), *at);
        QCOMPARE(form_->status->Caption(), text);
    }

    // These controls leave the line as it was, whatever the pointer does.
    void unchanged_data() {
        QTest::addColumn<QString>("control");
        for (const char* c : {"Drive1", "Drive2", "Drive3", "Drive4", "Option3", "Option4", "Option5",
                              "HScroll1", "VScroll1", "HScroll2", "VScroll2", "Image5", "Label13",
                              "MMControl4", "SSPanel9", "SSPanel1", "Check2", "SSPanel7", "SSPanel13"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void unchanged() {
        QFETCH(QString, control);
        QWidget* w = reveal(control);
        QVERIFY2(w, qPrintable(control));
        if (control == QLatin1String("SSPanel9")) {
            // Only a sliver of the background shows; narrow the window's
            // status line to uncover it.
            form_->status->setWidth(3000);
        }
        const std::optional<QPoint> at = spotOn(w);
        QVERIFY2(at, qPrintable(control + " has no uncovered spot"));
        parkPointer();
        moveTo(*at);
        QCOMPARE(form_->status->Caption(), kSentinel);
        if (control != QLatin1String("Check2") && control != QLatin1String("SSPanel7") &&
            !control.startsWith(QLatin1String("Drive")) && !control.startsWith(QLatin1String("Option"))) {
            pressAt(*at);
            QCOMPARE(form_->status->Caption(), kSentinel);
        }
    }

    // From the file list onto its frame: the file hint, then a blank line.
    void fileListThenFrame() {
        reveal(QStringLiteral("File1"));
        moveTo(*spotOn(form_->File1));
        QCOMPARE(form_->status->Caption(), QStringLiteral("Press Enter or Double-click to view/play file."));
        moveTo(*spotOn(form_->Frame3));
        QCOMPARE(form_->status->Caption(), QString());
    }

    // The menu bar is outside the client area: pointing at it, or at one of
    // its menus, keeps the hint that was shown.
    void menuBarKeepsTheLine() {
        reveal(QStringLiteral("File1"));
        moveTo(*spotOn(form_->File1));
        const QString hint = QStringLiteral("Press Enter or Double-click to view/play file.");
        QCOMPARE(form_->status->Caption(), hint);
        QMenuBar* bar = form_->findChild<QMenuBar*>();
        QVERIFY(bar);
        const QPoint onBar = bar->mapTo(form_.get(), QPoint(bar->width() - 5, bar->height() / 2));
        moveTo(onBar);
        moveTo(bar->mapTo(form_.get(), bar->actionGeometry(bar->actions().first()).center()));
        QCOMPARE(form_->status->Caption(), hint);
    }

    // The preview: hover shows one text, a click the other until the pointer
    // moves again.
    void previewHoverAndClick() {
        reveal(QStringLiteral("Image2"));
        const QPoint at = *spotOn(form_->Image2);
        moveTo(at);
        QCOMPARE(form_->status->Caption(), QStringLiteral("This is the preview window for the selected image"));
        pressAt(at);
        QCOMPARE(form_->status->Caption(), QStringLiteral("This is the preview of the current image"));
        moveTo(at + QPoint(1, 1));
        QCOMPARE(form_->status->Caption(), QStringLiteral("This is the preview window for the selected image"));
    }

    // Every hint text stands exactly once in the program's sources, in the
    // table (a button whose caption is the same words has its own).
    void everyTextOnceInTheSources() {
        QString all;
        QDirIterator it(QStringLiteral(GB_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            all += QString::fromUtf8(f.readAll());
        }
        for (const gb::Hint& h : gb::hintTable()) {
            const QString text = QString::fromUtf8(h.text);
            if (text.isEmpty())
                continue;
            int captions = 0;
            for (auto* b : form_->findChildren<QAbstractButton*>())
                captions += b->text() == text;
            QCOMPARE(all.count(QLatin1Char('"') + text + QLatin1Char('"')), 1 + captions);
        }
    }
};

QTEST_MAIN(TestHints)
#include "test_hints.moc"
