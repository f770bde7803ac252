// The help-viewer call of the common-dialog control.
#include "platform/common_dialog.h"

namespace gb {

void CommonDialog::ShowHelp() {}

} // namespace gb
