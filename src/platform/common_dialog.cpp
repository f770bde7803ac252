// The help-viewer call of the common-dialog control.
#include "platform/common_dialog.h"

#include "platform/dialogs.h"
#include "platform/help_viewer.h"

namespace gb {

void CommonDialog::ShowHelp() {
    if (helpCommand_ == kHelpQuit) {
        HelpViewer::closeViewer();
        return;
    }
    // Every other command opens the help set at its contents topic; the
    // viewer is a window of its own, so this returns at once.
    const Status shown = HelpViewer::showContents(helpFile_);
    if (!shown)
        Dialogs::current().messageBox(QStringLiteral("Help"), shown.reason());
}

} // namespace gb
