// A started main window in a temporary drive C with pictures the test
// writes, and the gestures a user makes in the picture file list.
#pragma once

#include "browse/picture_request.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/widgets.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <memory>
#include <optional>

namespace gbtest {

// Picture colours: a blue top-left block and a red bottom-right block on
// green, so a look at the viewport tells which part of the picture is shown.
inline const QColor kTopLeft(0, 0, 255), kBottomRight(255, 0, 0), kMiddle(0, 160, 0);

inline QByteArray bmpBytes(int widthPx, int heightPx) {
    QImage img(widthPx, heightPx, QImage::Format_RGB32);
    img.fill(kMiddle);
    const int block = std::max(1, std::min({8, widthPx / 4, heightPx / 4}));
    QPainter p(&img);
    p.fillRect(0, 0, block, block, kTopLeft);
    p.fillRect(widthPx - block, heightPx - block, block, block, kBottomRight);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

// Waits until every picture asked for has been read and handed to its view
// or window, as a user waits for the picture to appear.
inline bool waitForPictures() {
    return QTest::qWaitFor([] { return !gb::PictureRequest::anyBusy(); }, 30000);
}

class ViewFixture {
public:
    // The screen is installed before the window is built, as the real one
    // exists before the program starts.
    explicit ViewFixture(int screenW = 1024, int screenH = 768, double tpp = 15.0)
        : screen_(std::in_place, screenW, screenH, tpp) {
        prefix_.writeC(QStringLiteral("windir.cfg"), "C:\\WINDOWS\\\r\n");
        form = gb::Form5(gb::Files::system(), dialogs).Form_Load();
        if (form)
            form->show();
    }
    ~ViewFixture() {
        form.reset();
        screen_.reset();
    }

    // Replaces the screen, as when the user lowers the display resolution.
    void changeScreen(int w, int h, double tpp = 15.0) {
        screen_.reset();
        screen_.emplace(w, h, tpp);
    }

    void writePicture(const QString& name, int widthPx, int heightPx) {
        prefix_.writeC(QStringLiteral("PICS/") + name, bmpBytes(widthPx, heightPx));
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        prefix_.writeC(QStringLiteral("PICS/") + name, bytes);
    }
    // Shows the picture folder in the "Image" page's lists.
    void showFolder() { form->Dir1->setPath(QStringLiteral("C:\\PICS")); }

    QRect itemRect(const QString& name) const {
        const QModelIndexList items = rowsShowing(form->File1, name);
        if (items.isEmpty())
            return QRect();
        return form->File1->visualRect(items.first());
    }
    bool click(const QString& name) {
        const QRect r = itemRect(name);
        if (r.isNull())
            return false;
        QTest::mouseClick(form->File1->viewport(), Qt::LeftButton, {}, r.center());
        return waitForPictures();
    }
    // A double-click as the window system delivers it.
    bool doubleClick(const QString& name) {
        const QRect r = itemRect(name);
        if (r.isNull())
            return false;
        QWidget* vp = form->File1->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(vp, Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(vp, Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(vp, Qt::LeftButton, {}, r.center());
        return waitForPictures();
    }
    bool pressEnter(const QString& name) {
        if (!click(name))
            return false;
        QTest::keyClick(form->File1, Qt::Key_Return);
        return waitForPictures();
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<gb::Form1> form;

private:
    std::optional<ScopedScreen> screen_;
    TempPrefix prefix_;
};

// Clicks a part of a real scroll bar: an arrow, the trough beside the thumb.
inline void clickScrollPart(gb::ScrollBar* bar, QStyle::SubControl part, bool before = true) {
    QScrollBar* sb = bar->bar();
    QStyleOptionSlider opt;
    opt.initFrom(sb);
    opt.orientation = sb->orientation();
    opt.minimum = sb->minimum();
    opt.maximum = sb->maximum();
    opt.sliderPosition = sb->sliderPosition();
    opt.sliderValue = sb->value();
    opt.singleStep = sb->singleStep();
    opt.pageStep = sb->pageStep();
    opt.upsideDown = sb->invertedAppearance();
    opt.subControls = QStyle::SC_All;
    QRect r;
    if (part == QStyle::SC_ScrollBarGroove) {
        const QRect add = sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                                      QStyle::SC_ScrollBarAddPage, sb);
        const QRect sub = sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                                      QStyle::SC_ScrollBarSubPage, sb);
        r = before ? sub : add;
    } else {
        r = sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, sb);
    }
    QTest::mouseClick(sb, Qt::LeftButton, {}, r.center());
}

} // namespace gbtest
