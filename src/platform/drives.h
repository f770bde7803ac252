// The drive mapping: Windows paths ("c:\windir.cfg") onto host files, through
// a prefix folder whose dosdevices/ links name the drives.
#pragma once

#include "platform/status.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

namespace gb {

struct Drive {
    QChar letter;                 // lower case, 'a' to 'z'
    std::filesystem::path target; // folder (or, for a CD drive, device or image)
    bool cd = false;              // named "x::": a CD device or CD image
};

class DriveMap {
public:
    explicit DriveMap(std::filesystem::path prefix);

    // The prefix named by $GLIMMERBOX_PREFIX, else $XDG_DATA_HOME/glimmerbox,
    // else ~/.local/share/glimmerbox. Read afresh at every call.
    static DriveMap system();

    const std::filesystem::path& prefix() const { return prefix_; }

    // Creates the prefix on first start: dosdevices/c: -> ../drive_c and
    // dosdevices/z: -> /. Existing links are left alone.
    Status ensureCreated() const;

    // Folder drives in letter order (CD drives are listed by cdDrives()).
    std::vector<Drive> drives() const;
    // CD drives ("x::" links), in letter order.
    std::vector<Drive> cdDrives() const;

    // Host path of a Windows path. Each existing component is matched
    // without regard to case; components that do not exist keep the name as
    // written, so a new file takes the name it was given. A path without a
    // drive is taken relative to the process's current folder.
    Expected<std::filesystem::path> toHost(const QString& windowsPath) const;

    // Windows path of a host path: the drive whose target is the longest
    // prefix of it ("Z:\" covers everything under /). Upper-case drive letter.
    // Names are spelled as on disk where the path gives them in other letter
    // case; folders are followed through links, and a file keeps its own
    // name (the one the file list shows).
    Expected<QString> toWindows(const std::filesystem::path& hostPath) const;
    // The same for a host path given as text, its bytes that are not UTF-8
    // escaped as hostPathText gives them.
    Expected<QString> windowsPathOfHost(const QString& hostPath) const;

    // The process's current folder as a Windows path.
    Expected<QString> currentFolder() const;

    // Root of a drive ("C:\") and whether it can be read now.
    Status checkReady(QChar letter) const;

private:
    std::optional<std::filesystem::path> driveTarget(QChar letter) const;
    std::filesystem::path prefix_;
};

// The process's current folder as a host path in text form (hostPathText).
Expected<QString> currentHostFolder();

// The entry of `folder` named `name` without regard to case, an exact
// match first; names are compared as hostPathText gives them.
std::optional<std::filesystem::path> matchFolderEntry(const std::filesystem::path& folder,
                                                      const QString& name);

// Splits "C:\A\b.txt" into drive letter (0 when none) and components.
struct WindowsPathParts {
    QChar drive;            // lower case, or null when the path names no drive
    bool rooted = false;    // starts at the drive's root
    QStringList components; // without empty ones
};
WindowsPathParts splitWindowsPath(const QString& windowsPath);

} // namespace gb
