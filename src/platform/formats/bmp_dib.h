// The steps shared by the two readers of device-independent bitmaps: the .bmp file reader
// (bmp_reader.cpp) and the reader of the images inside an icon (bmp_icon_dib.cpp). Each reader
// is a short driver calling these in order: information header, validation, masks, colour
// table, then the pixel rows.
#pragma once

#include <array>
#include <cstdint>

#include "platform/formats/byte_reader.h"
#include "platform/formats/row_target.h"

namespace dib {

// How the pixels are stored. The numbers in the file mean different things under Windows and
// OS/2 2.x headers (3 and 4 are bit fields and JPEG for one, Huffman 1D and RLE24 for the
// other), so the header reader turns them into this one list.
enum class Compression {
    kRgb,             // BI_RGB: plain rows
    kRle8,            // BI_RLE8
    kRle4,            // BI_RLE4
    kBitfields,       // BI_BITFIELDS: 16 or 32 bits per pixel with colour masks
    kAlphaBitfields,  // BI_ALPHABITFIELDS (Windows CE): as above with an alpha mask
    kJpeg,            // BI_JPEG: a JPEG stream meant for printers
    kPng,             // BI_PNG: a PNG stream meant for printers
    kHuffman1D,       // OS/2 2.x fax compression
    kRle24,           // OS/2 2.x 24-bit run lengths
    kUnknown,
};

// The information header, whatever its version, as the rest of the reader needs it.
struct InfoHeader {
    uint32_t headerSize = 0;
    bool core = false;  // 12-byte OS/2 1.x header: 16-bit sides, 3-byte colour entries
    int64_t width = 0;
    int64_t height = 0;  // as stored: negative means rows top first
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    Compression compression = Compression::kRgb;
    uint32_t imageSize = 0;  // bytes of pixel data; 0 is allowed for plain rows
    uint32_t colorsUsed = 0;
    // Colour masks that the header itself carries (V2 and later); used only with bit fields.
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    bool headerHasColorMasks = false;  // 52 bytes and more
    bool headerHasAlphaMask = false;   // 56 bytes and more
};

// Reads the information header at the reader's position, chaining by version: each step reads
// only the fields its version adds. Leaves the reader just past the header. Throws EReadError
// when the data ends inside it, EInvalidGraphic for a size no version has.
InfoHeader ReadInfoHeader(ByteReader& in);

// True when the header describes a bitmap this reader can make: one plane, a positive width,
// a height other than 0 and other than the most negative 32-bit value (which has no positive
// counterpart), a bit count Windows knows, a compression that goes with it, and no top-down
// run-length rows.
bool IsInfoHeaderValid(const InfoHeader& header);

int64_t AbsoluteHeight(const InfoHeader& header);
bool IsTopDown(const InfoHeader& header);

// One colour channel of a bit-field pixel: its mask, where it starts and its largest value.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // 0 for an absent channel
    // The 8-bit value of every channel value, for channels of up to kTableBits bits (all but
    // the rarest layouts); wider ones are scaled pixel by pixel.
    static constexpr int kTableBits = 12;
    std::array<uint8_t, 1 << kTableBits> to8{};
};

struct Masks {
    Channel red, green, blue, alpha;
};

// The masks of a 16- or 32-bit image: from the bytes after a 40-byte header, from the header
// itself, or the defaults of plain rows (5-5-5 for 16 bits, 8-8-8 for 32 bits with the top byte
// as alpha). Throws EInvalidGraphic for masks that cannot describe colours: a missing colour
// channel, bits that are not contiguous, that overlap or that lie beyond the pixel.
Masks ReadMasks(ByteReader& in, const InfoHeader& header);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// The colour table, padded to 256 entries so that no index a pixel can hold escapes it;
// missing entries are black. `count` is the number of entries the file really gives (at most
// 1 << bitCount are kept).
struct ColorTable {
    std::array<Rgb, 256> entries{};
    uint32_t count = 0;
};

// Reads `entries` colour table entries (4 bytes each, 3 for core headers) and keeps the first
// 1 << bitCount. Checks that the whole table lies in the data before reading any of it, so a
// count beyond the file fails with EReadError without a long loop.
ColorTable ReadColorTable(ByteReader& in, const InfoHeader& header, uint64_t entries);

// Entries in the colour table as the header states it: colorsUsed, 0 meaning 1 << bitCount for
// 1 to 8 bits per pixel; images of more bits need none.
uint64_t StatedColorEntries(const InfoHeader& header);

// Bytes per stored row, padded to 4 bytes; computed in 64 bits (width < 2^31, bits <= 32).
uint64_t StoredRowBytes(const InfoHeader& header);

// What decoding found out beyond the pixels.
struct DecodeResult {
    // The highest colour index a pixel used (0 for images without a table): an index at or
    // beyond ColorTable::count points outside the file's table.
    uint32_t highestIndex = 0;
    // Some pixel carried a non-zero value under the alpha mask.
    bool anyAlpha = false;
};

// The decoders below write the whole picture into a target of its size at (0, 0), 4 bytes per
// pixel; the alpha byte comes from the file only when the target keeps alpha.

// Decodes the plain (uncompressed or bit-field) rows from `in`, which holds at least
// StoredRowBytes × height bytes (the caller checks this before allocating).
DecodeResult DecodePlainRows(ByteReader& in, const InfoHeader& header, const Masks& masks,
                             const ColorTable& table, const RowTarget& target);

// Decodes RLE8 or RLE4 data. The target must already hold the colour of skipped pixels (those
// passed over by a delta or an early end of line or bitmap). A run may reach into the row's
// padding (the stored row's width in pixels); the pixels there are dropped. Runs that go
// further or past the last row, and deltas that leave the picture, make the data invalid
// (EInvalidGraphic); data that ends before the end marker while rows remain is EReadError.
DecodeResult DecodeRleRows(ByteReader& in, const InfoHeader& header, const ColorTable& table,
                           const RowTarget& target);

}  // namespace dib
