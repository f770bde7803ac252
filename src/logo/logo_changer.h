// The logo changer: the logo panel SSPanel10 of Form1, its preview of the
// installed logo, applying the current picture as a logo, and backing up
// and restoring the three logo files.
#pragma once

#include <QObject>
#include <QString>

namespace gb {

class Form1;
struct LogoKind;

class LogoChanger : public QObject {
    Q_OBJECT
public:
    explicit LogoChanger(Form1& form);

    // File > Logo Change Menu: hides a shown low-resolution view, brings the
    // panel up over the current page and previews the shutdown logo.
    void LCM_Click();
    // The close button of the panel: parks the panel and shows Frame17 again.
    void SSCommand11_Click();
    // The options preview the installed logo of their kind.
    void Option5_Click();
    void Option4_Click();
    void Option3_Click();
    // "Apply change": the picture named in Text1 becomes the selected kind's
    // logo file, byte for byte.
    void SSCommand12_Click();
    // "Backup logo files" and "Restore logo files from backup".
    void SSCommand10_Click();
    void SSCommand5_Click();

private:
    // Loads a kind's logo file into Image4; the preview is emptied when the
    // file is missing or not a picture, so it never shows another kind's logo.
    void showLogo(const LogoKind& kind);
    enum class Direction { Backup, Restore };
    void copyAll(Direction direction);

    Form1& form_;
};

} // namespace gb
