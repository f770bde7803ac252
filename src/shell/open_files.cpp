// Opening host files on the page that shows their kind.
#include "shell/open_files.h"

namespace gb {

void openHostFiles(Form1& form, const QStringList& hostPaths) {
    Q_UNUSED(form);
    Q_UNUSED(hostPaths);
}

} // namespace gb
