// Host file names as text and back without losing a byte: a name from an
// old FAT disk in Latin-1 ("caf\xE9.bmp") lists, shows and opens like any
// other.
#pragma once

#include <QString>
#include <QStringView>
#include <filesystem>
#include <string>
#include <string_view>

namespace gb {

// The text of a host name given as bytes. Valid UTF-8 decodes as usual;
// each byte that is no part of valid UTF-8 (a Latin-1 letter, a cut-off
// sequence, an encoded surrogate, an overlong form) becomes the lone low
// surrogate U+DC80 + byte, which no valid name decodes to.
QString decodeHostName(std::string_view bytes);

// The bytes of such a text: every escaped byte back to itself, the rest in
// UTF-8, so encodeHostName(decodeHostName(b)) == b for any bytes b. A lone
// surrogate that no host name gives (a high one, or one below U+DC80) is
// written as U+FFFD.
std::string encodeHostName(QStringView text);

// The same for whole host paths, on every platform (Windows keeps its
// names in UTF-16 already, lone surrogates included).
QString hostPathText(const std::filesystem::path& path);
std::filesystem::path hostPathFromText(QStringView text);

// A path as the C libraries take a file name (char*): its own bytes, UTF-8
// on Windows.
std::string hostPathBytes(const std::filesystem::path& path);

// A name as a user reads it: each escaped byte shows as '?' ("caf?.bmp").
// Only for showing; the name itself is what opens the file.
QString readableName(const QString& text);
// Whether the text holds an escaped byte.
bool hasEscapedBytes(QStringView text);

} // namespace gb
