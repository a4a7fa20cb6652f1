// 8-bit text of ANSI text records, read in the character set of the selected font.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace metafile {

// Single-byte code pages (Western, Central European, Cyrillic, Greek, Turkish, Baltic) map
// through their tables; other character sets are read as Western.
QString DecodeText(std::span<const uint8_t> bytes, uint8_t charSet);

}  // namespace metafile
