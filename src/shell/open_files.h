// Opening host files named from outside the window (the command line, a
// later start handing its files over) on the page that shows their kind.
#pragma once

#include <QStringList>

namespace gb {

class Form1;

// Opens host files as if the user had chosen each in its page's lists (the page's drive, folder
// and file lists move to it, then the page's open action runs); a file of another kind, a missing
// or unreadable one gets one message naming it. The page of the last file is shown.
void openHostFiles(Form1& form, const QStringList& hostPaths);

} // namespace gb
