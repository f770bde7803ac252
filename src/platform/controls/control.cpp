// Twips geometry of controls.
#include "platform/controls/control.h"

#include "platform/screen.h"

#include <QColor>
#include <QFont>
#include <cmath>

namespace gb {

QRect Control::pixelRect(int left, int top, int width, int height) {
    const Screen& s = Screen::current();
    const double tx = s.twipsPerPixelX(), ty = s.twipsPerPixelY();
    // Each edge is rounded on its own and the size is the difference, so neighbours share an edge:
    // at 15 twips per pixel, left 100 and width 100 give x 7 to 13, and a control at left 200 also
    // starts at 13.
    const int x0 = int(std::lround(left / tx)), y0 = int(std::lround(top / ty));
    const int x1 = int(std::lround((double(left) + width) / tx));
    const int y1 = int(std::lround((double(top) + height) / ty));
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Control::Move(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    // A negative width or height is stored as 0.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    applyGeometry();
}

void Control::setPixelWidth(int pixels) {
    // Pixels are turned into twips on the current screen, and setWidth then goes through Move,
    // which turns them back into pixels.
    setWidth(int(std::lround(pixels * Screen::current().twipsPerPixelX())));
}

void Control::applyGeometry() { self_->setGeometry(pixelRect(left_, top_, width_, height_)); }

QFont windowFont(bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(bold);
    return f;
}

QColor lightGrey() { return QColor(192, 192, 192); }

} // namespace gb

#include <QKeyEvent>
namespace gb {

int classicKeyCode(const QKeyEvent* event) {
    const int k = event->key();
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    default:
        break;
    }
    // A to Z and 0 to 9 keep their codes, 65 to 90 and 48 to 57.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k; // Qt uses the same codes for letters and digits
    // F1 gives 112 and F12 gives 123.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    return 0;
}

} // namespace gb
