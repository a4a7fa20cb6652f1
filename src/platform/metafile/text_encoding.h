// 8-bit text of ANSI text records, read in the character set of the selected font.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace metafile {

// Text decoded from a record's bytes, with the bytes that each UTF-16 unit came from.
struct DecodedText {
    QString text;
    // Per unit of `text`: how many bytes made it (2 for a double-byte character; 0 for the
    // second unit of a surrogate pair). They add up to the bytes decoded.
    std::vector<uint8_t> bytesPerUnit;

    // A record gives one advance per byte. A character takes the sum of its bytes' advances,
    // so every character starts where the record places it; empty when `perByte` is empty or
    // does not match the bytes.
    std::vector<double> Advances(const std::vector<double>& perByte) const;
};

// Single-byte code pages with hand-written tables: Western (ANSI, DEFAULT and every character
// set not named here), Central European, Cyrillic, Greek, Turkish, Baltic. The others (Shift-JIS,
// GB2312, Big5, Hangul, Johab, Hebrew, Arabic, Vietnamese, Thai) are read through the C
// library's iconv in their Windows code pages. A byte that has no character in its page becomes
// U+FFFD, so no text is lost. SYMBOL_CHARSET bytes are the glyphs' codes.
DecodedText DecodeTextWithSpans(std::span<const uint8_t> bytes, uint8_t charSet);
QString DecodeText(std::span<const uint8_t> bytes, uint8_t charSet);

// Text in the Symbol font, whose glyphs stand at the codes of Latin letters and signs: the
// characters those glyphs show, so that another font can draw them.
bool IsSymbolFont(const QString& face);
QString SymbolFontToUnicode(const QString& text);
// The way back, for a face that keeps the Symbol font's encoding: each character that a code
// stands for becomes the code (the first, where two codes show the same character); any other
// character stays as it is.
QString UnicodeToSymbolFont(const QString& text);
// Text given in the Symbol font as the codes a face of its encoding draws: its codes as they
// are (also those Windows passes as U+F020..U+F0FF, which it draws by their low byte), and
// any other character that a code stands for as that code (UnicodeToSymbolFont).
QString SymbolFontCodes(const QString& text);

}  // namespace metafile
