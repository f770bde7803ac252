// CD images (.cue and .toc) read by the program itself: the sheet, the data
// files it names, and a reader that takes each sector from the right file.
#pragma once

#include "platform/devices/cdaudio_disc.h"
#include "platform/status.h"

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

namespace gb {

struct DiscImage {
    DiscTable table; // not yet checked
    std::shared_ptr<DiscReader> reader;
};

// Reads the sheet, finds and measures its data files and lays the disc
// out. `shown` names the image in messages. Refuses, naming the file, a
// data file that is missing, unreadable or shorter than the sheet says.
Expected<DiscImage> openDiscImage(const std::filesystem::path& sheet, const QString& shown);

// The data file a sheet names, found beside the sheet: the name as written
// (a path relative to the sheet's folder, '\' or '/' between folders),
// each part matched without regard to case when the exact name is missing;
// else the bare file name in the sheet's folder; else, for a sheet of one
// data file, the sheet's own name with the data file's extension (an image
// renamed without its sheet being edited).
std::optional<std::filesystem::path> findSheetDataFile(const std::filesystem::path& sheet,
                                                       const QByteArray& name, bool onlyFile);

} // namespace gb
