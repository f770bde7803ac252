// Viewing-resolution modes: which full-size view is used and how wide the
// main window is.
#include "browse/resolution.h"

#include "platform/dialogs.h"
#include "platform/screen.h"
#include "shell/main_window.h"

namespace gb {

namespace {

constexpr int kNarrowWidth = 5955;
constexpr int kWideWidth = 11230;
constexpr int kParkedTop = 5000;
constexpr int kRequiredHeightTwips = 11520;

void narrowWithoutCentring(Form1& form) {
    form.setWidth(kNarrowWidth);
    form.status->setPixelWidth(380);
    form.SSPanel9->setPixelWidth(389);
}

} // namespace

// The screen must be high enough for the wide layout, and wide enough to
// hold the widened window whole: a window that runs off the screen hides the
// view's scroll bar, its close button and the full-screen button, and on
// desktops that place windows themselves it cannot be centred back.
bool screenPasses(const Screen& screen) {
    return screen.heightTwips() >= kRequiredHeightTwips && screen.widthTwips() >= kWideWidth;
}

void applyWideLayout(Form1& form) {
    form.setWidth(kWideWidth);
    form.SSPanel9->setPixelWidth(743);
    form.Frame25->setWidth(10935);
    form.status->setPixelWidth(733);
}

void screenTestWithFallback(Form1& form, OpenVariant variant) {
    if (screenPasses(Screen::current()))
        return;
    if (variant == OpenVariant::Open) {
        Dialogs::current().messageBox(
            QStringLiteral("Changing View Resolution Mode"),
            QStringLiteral("You should use 1024x768 or higher resolution for this feature.  "
                           "Use the Low-Resolution option."));
    } else {
        Dialogs::current().messageBox(
            QStringLiteral("Resolution Error"),
            QStringLiteral("You should use 1024x768 or higher resolution for this feature.  "
                           "You should check the Low-Res option button for your display "
                           "resolution.  I'm going to change to Low-Res mode now."));
    }
    narrowWithoutCentring(form);
    // Selecting the option runs its reaction, as a user's click would.
    form.Option2->setValue(true);
    form.Option1->setValue(false);
}

ResolutionModes::ResolutionModes(Form1& form) : form_(form) {
    connect(form.Option1, &OptionButton::Click, this, &ResolutionModes::Option1_Click);
    connect(form.Option2, &OptionButton::Click, this, &ResolutionModes::Option2_Click);
}

void ResolutionModes::Option1_Click() {
    form_.Frame17->setTop(kParkedTop);
    form_.setWidth(kNarrowWidth);
}

void ResolutionModes::Option2_Click() {
    narrowWithoutCentring(form_);
    CenterOnScreen(form_);
}

} // namespace gb
