// The start-up sequence: make sure c:\windir.cfg can be read (asking for the
// Windows directory once when it cannot), then create the main window.
#pragma once

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/status.h"

#include <memory>

namespace gb {

class Form1;

// The setting file that holds the Windows directory.
inline const QString kWindowsDirSetting = QStringLiteral("c:\\windir.cfg");

// The invisible start-up form. Its load step runs the whole sequence.
class Form5 {
public:
    Form5(Files files, Dialogs& dialogs) : files_(std::move(files)), dialogs_(dialogs) {}
    static QString Caption() { return QStringLiteral("Preloader"); }

    // Steps 1 to 3: check, ask once, write, check again. Fails with the
    // message to show when the setting cannot be written or still cannot be
    // read.
    Status EnsureSetting();

    // The whole sequence: the setting, then the main window created, loaded
    // and shown. On failure an error message has been shown and nullptr is
    // returned.
    std::unique_ptr<Form1> Form_Load();

private:
    Files files_;
    Dialogs& dialogs_;
};

} // namespace gb
