// The .bmp reader, top to bottom: file header, information header, validation, masks, colour
// table, pixel data checks, allocation, rows. The steps themselves live in bmp_dib.cpp, shared
// with the reader of the images inside icons.
//
// Choices where files differ from the documentation or from each other:
// - Pixels skipped by run-length deltas and early end-of-line or end-of-bitmap markers take
//   colour table entry 0, as they do when Windows expands such data into an 8-bit bitmap whose
//   bits start at 0.
// - A run-length row whose last run reaches into the row's padding (ImageMagick codes the
//   padding too) is drawn with the pixels past the width dropped.
// - The file size and image size fields are hints that writers often get wrong: a file is short
//   only when the colour table or the pixels it needs are missing.
// - The colour table ends at the pixel offset: a count that claims more keeps the entries that
//   lie before it.
// - A pixel whose colour index lies beyond the file's colour table makes the file invalid; the
//   table is padded (with black) only so that decoding can never read outside it.
// - Colour masks are scaled to 8 bits by value × 255 / largest value, rounded to nearest.
// - Alpha is read and ignored: a bitmap is never transparent.
// - JPEG or PNG inside a bitmap, OS/2 Huffman 1D and RLE24, and 64-bit pixels are refused as
//   not valid: Windows makes no screen bitmap of them either.
#include "platform/formats/bmp_reader.h"

#include <algorithm>
#include <cerrno>

#include "platform/failures/failures.h"
#include "platform/formats/bmp_dib.h"
#include "platform/formats/byte_reader.h"
#include "platform/system/picture_size.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;

struct FileHeader {
    uint32_t pixelOffset = 0;
};

// "BM", the file size, two reserved words (OS/2 puts a cursor's hot spot there) and the offset
// of the pixels. The file size is not read: writers put the headers' size there, or a size
// beyond the data, in files that hold every pixel.
FileHeader ReadFileHeader(ByteReader& in) {
    ByteReader header = in.Sub(kFileHeaderBytes);
    if (header.U8() != 'B' || header.U8() != 'M') throw EInvalidGraphic(kBitmapNotValid);
    FileHeader fh;
    header.Skip(8);
    fh.pixelOffset = header.U32();
    return fh;
}

// Colour table entries in the file. The table ends where the pixels begin, whatever the header
// states: core headers have no count (their table is full unless the pixels begin before its
// end, and such files are common), and a count larger than the room before the pixels would
// take pixel bytes as colours. Without a pixel offset the table is the stated one.
uint64_t ColorEntries(const dib::InfoHeader& header, const FileHeader& fh, size_t tableStart) {
    uint64_t entries = dib::StatedColorEntries(header);
    if (header.bitCount > 8) return 0;  // the table of a direct-colour file is only a hint
    const uint64_t entryBytes = header.core ? 3 : 4;
    if (fh.pixelOffset >= tableStart)
        entries = std::min<uint64_t>(entries, (fh.pixelOffset - tableStart) / entryBytes);
    return entries;
}

// The reader over the pixel data. For plain rows the whole of it must be in the file before
// anything is allocated; run-length data may be short for a large picture, and is bounded by
// the picture size check instead.
ByteReader PixelData(ByteReader& in, const FileHeader& fh, const dib::InfoHeader& header, size_t headersEnd) {
    if (fh.pixelOffset != 0) {
        if (fh.pixelOffset < headersEnd) throw EInvalidGraphic(kBitmapNotValid);
        in.Seek(fh.pixelOffset);
    }
    // The header's image size is a hint, like the file size, and is not used: run-length data
    // ends at its end-of-bitmap marker, and plain rows have a known size.
    const bool runLengths =
        header.compression == dib::Compression::kRle8 || header.compression == dib::Compression::kRle4;
    // Divide rather than multiply: row bytes (< 2^35) × height (< 2^31) could pass 64 bits.
    if (!runLengths && dib::StoredRowBytes(header) > in.Remaining() / uint64_t(dib::AbsoluteHeight(header)))
        throw EReadError();
    return in.Sub(in.Remaining());
}

// Asks for the rows of the picture. A picture that cannot be held fails as the system does
// when it cannot make a bitmap: out of memory.
RowTarget AllocateRows(const BmpRowSource& rows, const dib::InfoHeader& header) {
    const int64_t height = dib::AbsoluteHeight(header);
    if (!PictureFits(header.width, height)) RaiseLastOSError(ENOMEM);
    try {
        return rows(int(header.width), int(height));
    } catch (const EOutOfResources&) {
        RaiseLastOSError(ENOMEM);
    }
}

// Every pixel in colour table entry 0, the colour of pixels that run-length data skips.
void FillWithFirstEntry(const RowTarget& target, int width, int height, const dib::ColorTable& table) {
    const dib::Rgb c = table.entries[0];
    for (int y = 0; y < height; ++y) {
        uint8_t* row = target.Row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * size_t(x)] = c.b;
            row[4 * size_t(x) + 1] = c.g;
            row[4 * size_t(x) + 2] = c.r;
            row[4 * x + 3] = 0xFF;
        }
    }
}

// The headers and masks, everything before the colour table.
struct Headers {
    FileHeader fh;
    dib::InfoHeader header;
    dib::Masks masks;
};

Headers ReadHeaders(ByteReader& in) {
    Headers h;
    h.fh = ReadFileHeader(in);
    h.header = dib::ReadInfoHeader(in);
    if (!dib::IsInfoHeaderValid(h.header)) throw EInvalidGraphic(kBitmapNotValid);
    h.masks = dib::ReadMasks(in, h.header);
    return h;
}

}  // namespace

void CheckBmpHeaders(std::span<const uint8_t> start) {
    ByteReader in(start);
    ReadHeaders(in);
}

void ReadBmp(std::span<const uint8_t> file, const BmpRowSource& rows) {
    ByteReader in(file);
    const Headers headers = ReadHeaders(in);
    const FileHeader& fh = headers.fh;
    const dib::InfoHeader& header = headers.header;
    const dib::Masks& masks = headers.masks;
    const size_t headersEnd = in.Position();
    const dib::ColorTable table = dib::ReadColorTable(in, header, ColorEntries(header, fh, headersEnd));
    ByteReader pixels = PixelData(in, fh, header, headersEnd);

    RowTarget target = AllocateRows(rows, header);
    target.keepAlpha = false;  // every pixel's fourth byte 0xFF, as ReadBmp promises
    dib::DecodeResult result;
    if (header.compression == dib::Compression::kRle8 || header.compression == dib::Compression::kRle4) {
        FillWithFirstEntry(target, int(header.width), int(dib::AbsoluteHeight(header)), table);
        result = dib::DecodeRleRows(pixels, header, table, target);
    } else {
        result = dib::DecodePlainRows(pixels, header, masks, table, target);
    }
    if (header.bitCount <= 8 && result.highestIndex >= table.count) throw EInvalidGraphic(kBitmapNotValid);
}
