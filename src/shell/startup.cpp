// The start-up sequence and the Windows-directory setting.
#include "shell/startup.h"

#include "shell/main_window.h"

namespace gb {

namespace {

const QString kErrorTitle = QStringLiteral("Glimmerbox 2.01");

const QString kQuestionTitle = QStringLiteral("Enter Your Windows Directory Path");
const QString kQuestionPrompt =
    QStringLiteral("Enter the full path to your Windows directory with a backslash at the end.  "
                   "For Example - C:\\WINDOWS\\");
const QString kQuestionDefault = QStringLiteral("C:\\Windows\\");

} // namespace

Status Form5::EnsureSetting() {
    bool refused = false;
    const Expected<QString> setting = files_.readFirstLine(kWindowsDirSetting, &refused);
    if (setting)
        return Status::success();
    // A setting file that is there but is no line file of ours (a device, a
    // pipe, an endless line) is neither read nor overwritten.
    if (refused)
        return Status::failure(
            QStringLiteral("The Windows directory setting could not be read.\n\n%1\n\n"
                           "Glimmerbox cannot start.")
                .arg(setting.reason()));
    // Asked once per start; the answer is stored exactly as given (Cancel
    // gives an empty line).
    const QString answer = dialogs_.inputBox(kQuestionTitle, kQuestionPrompt, kQuestionDefault);
    if (const Status written = files_.writeLine(kWindowsDirSetting, answer); !written)
        return Status::failure(
            QStringLiteral("The Windows directory setting could not be saved.\n\n%1\n\n"
                           "Glimmerbox cannot start.")
                .arg(written.reason()));
    if (const Expected<QString> again = files_.readFirstLine(kWindowsDirSetting); !again)
        return Status::failure(
            QStringLiteral("The Windows directory setting could not be read back.\n\n%1\n\n"
                           "Glimmerbox cannot start.")
                .arg(again.reason()));
    return Status::success();
}

std::unique_ptr<Form1> Form5::Form_Load() {
    if (const Status setting = EnsureSetting(); !setting) {
        dialogs_.messageBox(kErrorTitle, setting.reason());
        return nullptr;
    }
    auto form = std::make_unique<Form1>();
    if (const Status loaded = form->Form_Load(); !loaded) {
        dialogs_.messageBox(kErrorTitle,
                            QStringLiteral("The Windows directory setting could not be read.\n\n"
                                           "%1\n\nGlimmerbox cannot start.")
                                .arg(loaded.reason()));
        return nullptr;
    }
    form->show();
    return form;
}

} // namespace gb
