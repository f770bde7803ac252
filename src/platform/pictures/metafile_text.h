// Text of metafile records as the characters a font shows: 8-bit text
// decoded by the font's character set, and the codes of symbol fonts
// mapped to the Unicode characters they draw. Each character remembers
// how many codes of the record it came from, so per-code advances can be
// laid onto the characters.
#pragma once

#include "platform/pictures/code_page.h"
#include "platform/pictures/metafile_bytes.h"

#include <QString>
#include <vector>

namespace gb::metafile {

// SYMBOL_CHARSET: the font's bytes are its own codes.
constexpr int kSymbolCharset = 2;

// Characters with the record codes (bytes or 16-bit units) each took.
using SourceText = std::vector<CodedChar>;

// 8-bit text in a font's character set: Windows-1252 for the usual sets,
// the font's own codes for the symbol set, and the Windows code page of
// each national set (double-byte ones included).
SourceText decodeCharsetText(Bytes bytes, int charset);
// The same as a string, for names and the like.
QString decodeAnsiText(Bytes bytes, int charset);
// 16-bit text of a record, one code per unit (surrogate pairs joined).
SourceText sourceTextOf(const QString& text);

enum class SymbolFont { None, Symbol, Wingdings, Wingdings2, Wingdings3, Webdings };

// The symbol font a face draws with, judged by its name.
SymbolFont symbolFontOf(const QString& face);
// The font's codes (0x20..0xFF, or the same in the private-use range
// U+F020..U+F0FF) as the Unicode characters the font shows; codes
// without an equivalent stay as they are.
void mapSymbolCodes(SourceText& text, SymbolFont font);

// The string to draw, and the advance of each of its UTF-16 units from the
// advances of the record's codes: a character taking two codes gets both,
// the second unit of a surrogate pair gets none. Empty advances stay empty.
QString textString(const SourceText& text);
std::vector<double> unitAdvances(const SourceText& text, const std::vector<double>& codeAdvances);

} // namespace gb::metafile
