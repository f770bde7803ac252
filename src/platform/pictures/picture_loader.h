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

// Loads the picture a Windows path names.
Expected<PicturePtr> loadPicture(const QString& windowsPath,
                                 const DriveMap& drives = DriveMap::system());

} // namespace gb
