// A top-level window with the classic geometry: Left, Top, Width and Height
// in twips are the outer frame's, negative positions allowed.
#pragma once

#include "platform/controls/control.h"
#include "platform/window_manager.h"

#include <QWidget>
#include <optional>

class QMenuBar;

namespace gb {

class Form : public QWidget, public Control {
    Q_OBJECT
public:
    enum class Border {
        FixedCaptionOnly, // fixed size, title bar with the caption and no buttons
        FixedNoCaption,   // fixed size, no title bar at all
    };

    explicit Form(QWidget* parent = nullptr, Border border = Border::FixedCaptionOnly);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    // The area below the menu bar where controls are placed; twips
    // positions of child controls are relative to it.
    QWidget* client() const { return client_; }
    // The window's menu bar, created on first use.
    QMenuBar* menuBar();

    // 0 normal, 1 minimised, as the classic WindowState.
    void setWindowStateValue(int state);
    int windowStateValue() const;

    // Frame margins in pixels that make up the difference between the outer
    // size and the client area (the classic fixed frame: 4-pixel borders and
    // an 18-pixel title bar).
    QMargins frameMarginsPx() const;

    // What the window asks the window manager to draw around it: title and
    // border only for a caption-only frame; nothing of its own for a
    // window without a title bar (the toolkit asks for no frame at all).
    std::optional<FrameRequest> frameRequest() const;

signals:
    void MouseMove();
    // The window manager's close gesture (where it offers one).
    void QueryClose();
    void KeyDown(int keyCode);
    void Click();

protected:
    void applyGeometry() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutClient();
    void scheduleFrameCheck();
    void checkFrame();
    QPoint frameCorrection_; // how far the desktop's frame asks to move the window
    int frameCheckRound_ = 0; // only the latest placement's checks run
    Border border_;
    QRect placedOuter_; // the outer rectangle last asked for, in pixels
    QWidget* client_;
    QMenuBar* menuBar_ = nullptr;
};

// Moves a window so that it is centred on the screen, keeping its size:
// left = (screen width - width) \ 2, top = (screen height - height) \ 2, in
// twips, integer division truncating toward zero, no clamping.
void CenterOnScreen(Control& window);

} // namespace gb
