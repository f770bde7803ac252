// The one picture loader: BMP, DIB, WMF, EMF, ICO and CUR by Windows path.
#pragma once

#include "platform/drives.h"
#include "platform/pictures/picture.h"
#include "platform/status.h"

#include <QByteArray>
#include <QString>

class QFile;

namespace gb {

// Largest picture file read (bigger files are refused with a reason).
constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;

// Decodes picture bytes; the format is decided from the content, never from
// a file name.
Expected<PicturePtr> decodePicture(const QByteArray& bytes);

// Reads and decodes an open file; BMP pixel bits go from the file straight
// into the picture, without a copy of the whole file in memory.
Expected<PicturePtr> readPicture(QFile& file);

// Loads the picture a Windows path names. A file whose picture is still in
// use somewhere (the preview, a view, the full-screen window) and has not
// changed since is not read again: all of them share the one picture.
Expected<PicturePtr> loadPicture(const QString& windowsPath,
                                 const DriveMap& drives = DriveMap::system());

} // namespace gb
