// The three Windows 95 logo kinds: which option picks each one, where its
// logo file and its backup live, and what applying it tells the user.
#pragma once

#include <QString>
#include <array>

namespace gb {

class Form1;
class OptionButton;

struct LogoKind {
    // Name for messages ("startup", "shutdown", "turn-off").
    const char* name;
    // The option button of the logo panel that selects this kind.
    OptionButton* Form1::*option;
    // A fixed Windows path ("c:\logo.sys"), or the file name appended to
    // WindowsDir exactly as it stands, with no separator inserted.
    const char* logoFile;
    bool inWindowsDir;
    const char* backupFile;
    // Shown under the title "Success" once the new logo is in place.
    const char* appliedPrompt;

    // The Windows path of this kind's logo file.
    QString logoPath(const QString& windowsDir) const;
    QString backupPath() const { return QString::fromLatin1(backupFile); }
};

// Startup, shutdown, turn-off: the order in which "Apply change" tests the
// options and in which backup and restore copy the files.
const std::array<LogoKind, 3>& logoKinds();

// The kind whose option is selected on the form (nullptr when none is).
const LogoKind* selectedLogoKind(const Form1& form);

// The kind of the shutdown logo, which the panel shows when it opens.
const LogoKind& shutdownLogoKind();

} // namespace gb
