// File operations by Windows path, each returning success or a reason.
#pragma once

#include "platform/drives.h"
#include "platform/status.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

namespace gb {

// Windows-1252, the code page the setting file is written in.
QByteArray encodeWindows1252(const QString& text);
QString decodeWindows1252(const QByteArray& bytes);

class Files {
public:
    explicit Files(DriveMap drives) : drives_(std::move(drives)) {}
    static Files system() { return Files(DriveMap::system()); }

    // The first line (every character up to the first CR or LF). A missing,
    // unreadable or empty (zero-byte) file is a failure.
    Expected<QString> readFirstLine(const QString& windowsPath) const;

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
