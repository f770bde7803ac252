// Geometry in twips for every control: positions relative to the container,
// kept exactly as set and turned into pixels on the current screen.
#pragma once

#include <QWidget>

namespace gb {

class Control {
public:
    explicit Control(QWidget* self) : self_(self) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setLeft(int twips) { Move(twips, top_, width_, height_); }
    void setTop(int twips) { Move(left_, twips, width_, height_); }
    virtual void setWidth(int twips) { Move(left_, top_, twips, height_); }
    virtual void setHeight(int twips) { Move(left_, top_, width_, twips); }
    virtual void Move(int left, int top, int width, int height);

    // Width in pixels, for controls placed directly on the main window,
    // whose coordinate unit is the pixel.
    void setPixelWidth(int pixels);

    bool Visible() const { return !self_->isHidden(); }
    void setVisibleFlag(bool visible) { self_->setVisible(visible); }
    bool Enabled() const { return self_->isEnabled(); }

    // Pixel rectangle of a twips rectangle: edges are rounded, so adjacent
    // controls stay adjacent.
    static QRect pixelRect(int left, int top, int width, int height);

protected:
    // Called after the twips geometry changed; the default moves the widget.
    virtual void applyGeometry();
    QWidget* widget() const { return self_; }

private:
    QWidget* self_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// The font of the main window: Arial 8.25 pt bold (Liberation Sans where
// Arial is missing).
QFont windowFont(bool bold = true);

// The classic light grey of windows and panels.
QColor lightGrey();

// Places a new control: objectName, parent and twips geometry in one step.
template <typename C>
C* place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* c = new C(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->Move(left, top, width, height);
    return c;
}

} // namespace gb

class QKeyEvent;
namespace gb {
// The classic key code of a key press: 13 Enter, 27 Escape, 37 to 40 the
// arrow keys, 65 to 90 letters, 112 on F1 and so on; 0 for keys without one.
int classicKeyCode(const QKeyEvent* event);
} // namespace gb
