// The screen's size in twips, behind an interface that tests replace.
#pragma once

namespace gb {

class Screen {
public:
    virtual ~Screen() = default;
    virtual int widthPixels() const = 0;
    virtual int heightPixels() const = 0;
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;

    int widthTwips() const;
    int heightTwips() const;

    // The screen in use: the primary screen of the window system, or the
    // one installed by a test.
    static const Screen& current();
    // Installs a replacement (not owned); nullptr goes back to the real one.
    static void install(const Screen* screen);
};

// A screen of fixed size, for tests and tools.
class FixedScreen : public Screen {
public:
    FixedScreen(int widthPx, int heightPx, double twipsPerPixel = 15.0)
        : w_(widthPx), h_(heightPx), tpp_(twipsPerPixel) {}
    int widthPixels() const override { return w_; }
    int heightPixels() const override { return h_; }
    double twipsPerPixelX() const override { return tpp_; }
    double twipsPerPixelY() const override { return tpp_; }

private:
    int w_, h_;
    double tpp_;
};

// Twips to pixels and back on the current screen.
int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);

} // namespace gb
