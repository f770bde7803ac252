// The real screen through Qt: logical DPI gives twips per pixel.
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace gb {

namespace {

// Asks Qt for the primary screen on every call, so a screen that appears or changes later is
// picked up; with no screen, it falls back to 1024 by 768 pixels and 15 twips per pixel.
class QtScreen : public Screen {
public:
    int widthPixels() const override {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().width() : 1024;
    }
    int heightPixels() const override {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().height() : 768;
    }
    double twipsPerPixelX() const override {
        const QScreen* s = QGuiApplication::primaryScreen();
        // An inch is 1440 twips, so 96 logical DPI gives 1440 / 96 = 15; a DPI of zero also falls
        // back to 15 rather than dividing by it.
        return s && s->logicalDotsPerInchX() > 0 ? 1440.0 / s->logicalDotsPerInchX() : 15.0;
    }
    double twipsPerPixelY() const override {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s && s->logicalDotsPerInchY() > 0 ? 1440.0 / s->logicalDotsPerInchY() : 15.0;
    }
};

const Screen* g_installed = nullptr;

} // namespace

// Rounds to nearest: 1024 pixels at 15 twips each gives 15360 twips.
int Screen::widthTwips() const { return int(std::lround(widthPixels() * twipsPerPixelX())); }
int Screen::heightTwips() const { return int(std::lround(heightPixels() * twipsPerPixelY())); }

// The real screen is built on first use; an installed screen takes its place for as long as it
// stays installed.
const Screen& Screen::current() {
    static const QtScreen real;
    return g_installed ? *g_installed : real;
}

void Screen::install(const Screen* screen) { g_installed = screen; }

// At 15 twips per pixel, 1440 twips gives 96 pixels; halves round away from zero.
int twipsToPixelsX(double twips) {
    return int(std::lround(twips / Screen::current().twipsPerPixelX()));
}
int twipsToPixelsY(double twips) {
    return int(std::lround(twips / Screen::current().twipsPerPixelY()));
}

} // namespace gb
