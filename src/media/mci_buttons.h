// The row of buttons a visible multimedia control shows: Prev, Next, Play,
// Pause, Back, Step, Stop, Record and Eject, enabled by the state of the
// control's device, each carrying out its action through the control.
#pragma once

#include "media/mci_control.h"

#include <QToolButton>
#include <QWidget>
#include <array>

namespace gb {

class MciButtons : public QWidget {
    Q_OBJECT
public:
    using Button = MciControl::Button;
    static constexpr int kCount = 9;

    // Fills the control; Record starts hidden.
    explicit MciButtons(MciControl& control);

    QToolButton* button(Button which) const { return buttons_[size_t(which)]; }
    void setButtonVisible(Button which, bool visible);
    bool buttonVisible(Button which) const { return visible_[size_t(which)]; }

    // Enables each button by the device's state.
    void refresh();

    // Whether a button fits the device's state: none with nothing open or
    // no disc, Play and the moving buttons when stopped, all but Play when
    // playing; Record never.
    static bool enabledFor(Button which, MediaDevice::Mode mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();
    MciControl& control_;
    std::array<QToolButton*, kCount> buttons_{};
    std::array<bool, kCount> visible_{};
};

} // namespace gb
