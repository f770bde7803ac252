// The two viewing-resolution modes of the "Image" page: the option buttons,
// the wide and narrow window layouts and the screen test with its fall-back.
#pragma once

#include <QObject>

namespace gb {

class Form1;
class Screen;

// What started an open sequence; it decides the screen test's message.
enum class OpenVariant { Open, Stretch };

// The screen passes when it is at least 11520 twips high (768 pixels at 15
// twips per pixel) and at least as wide as the widened window (11230 twips).
bool screenPasses(const Screen& screen);

// Wide layout: window 11230 twips, SSPanel9 743 pixels, Frame25 10935
// twips, status 733 pixels. Frame20 lies beyond the narrow width and comes
// into sight.
void applyWideLayout(Form1& form);

// Screen test with fall-back: on a screen that fails, shows the variant's
// message, narrows the window and selects "Low-Resolution" (which runs its
// reaction), then makes sure "High-Resolution" is cleared.
void screenTestWithFallback(Form1& form, OpenVariant variant);

class ResolutionModes : public QObject {
    Q_OBJECT
public:
    explicit ResolutionModes(Form1& form);

    // High-Resolution selected: park Frame17, window back to 5955 twips.
    void Option1_Click();
    // Low-Resolution selected: narrow window, status 380 and SSPanel9 389
    // pixels, centred on the screen.
    void Option2_Click();

private:
    Form1& form_;
};

} // namespace gb
