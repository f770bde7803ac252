// File operations by Windows path, each returning success or a reason.
#pragma once

#include "platform/drives.h"
#include "platform/status.h"

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

class QFile;

namespace gb {

// Windows-1252, the code page the setting file is written in.
QByteArray encodeWindows1252(const QString& text);
QString decodeWindows1252(const QByteArray& bytes);

// What a path names when it is neither a file nor a folder: "a device",
// "a pipe" or "a socket" (links followed); nothing for a file, a folder or a
// path that does not exist. Such things are never read: opening a pipe waits
// for a writer, and a device like /dev/zero never ends.
std::optional<QString> specialFileKind(const std::filesystem::path& host);
// The reason given for one: "it is a pipe, not a file".
QString notAFileReason(const QString& kind);

// Opens a host file for reading by the path's own bytes, never through a
// name turned into text and back, so every name a folder list gave opens,
// UTF-8 or not. Only a file opens: a folder, device, pipe or socket is
// refused, also one put there between the check and the opening. The
// reason fits inside a sentence ("No such file or directory", "it is a
// pipe, not a file").
Expected<std::unique_ptr<QFile>> openHostFile(const std::filesystem::path& host);

class Files {
public:
    explicit Files(DriveMap drives) : drives_(std::move(drives)) {}
    static Files system() { return Files(DriveMap::system()); }

    // The first line (every character up to the first CR or LF). A missing,
    // unreadable or empty (zero-byte) file is a failure. So is something that
    // is no line file at all, a device, a pipe or a socket, or a first line
    // longer than 32 KB; `refused`, when given, then tells these apart.
    Expected<QString> readFirstLine(const QString& windowsPath, bool* refused = nullptr) const;

    // Creates or truncates the file and writes `line` followed by CR LF.
    Status writeLine(const QString& windowsPath, const QString& line) const;

    // The file opened for reading, refused when larger than `maxBytes`.
    Expected<std::unique_ptr<QFile>> openForReading(const QString& windowsPath,
                                                    qint64 maxBytes) const;

    // The whole file, refused when larger than `maxBytes`.
    Expected<QByteArray> readAll(const QString& windowsPath, qint64 maxBytes) const;

    // Copies `from` over `to`: the copy is written beside `to` under a
    // temporary name and renamed over it, so `to` is either the old file
    // or the complete new one, never a half-written or missing file.
    Status copyReplacing(const QString& fromWindowsPath, const QString& toWindowsPath) const;

    // Deletes a file. A missing file is a failure.
    Status remove(const QString& windowsPath) const;

    const DriveMap& drives() const { return drives_; }

private:
    DriveMap drives_;
};

} // namespace gb
