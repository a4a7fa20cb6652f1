// Icon files: a 6-byte header (reserved, type, image count), a directory of 16-byte entries,
// then the images, each a bitmap without file header (bmp_icon_dib.h) or a PNG stream.
//
// The directory is not trusted. Its width, height and colour fields are often wrong (0 means
// 256, colour counts are left 0), so the choice uses the sizes and depths in the images' own
// headers; its offsets and sizes are checked against the file before anything is read.
//
// The choice: the image nearest the wanted size (the smallest sum of its width's and height's
// distance from it), among those the nearest with the most bits per pixel (at most 32), among
// those the first in the directory. An exact 32 × 32 therefore wins with its deepest colours,
// and without one the nearest size does. When the chosen image does not decode, the next in
// that order is tried, until the images tried add up to kMaxIconDecodePixels.
#include "platform/formats/ico_reader.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/formats/bmp_icon_dib.h"
#include "platform/formats/byte_reader.h"
#include "platform/formats/png_icon.h"

namespace {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kEntryBytes = 16;
// Real icons hold a handful of images (a few sizes at a few depths). Entries beyond this many
// are not looked at, so a forged count cannot make the choice read and sort 65535 entries.
constexpr int kMaxIconEntries = 256;
// The smallest image: a 40-byte bitmap header, or the PNG signature with its header chunk.
constexpr uint32_t kMinImageBytes = 40;
// An image may decode whole before it fails (a 32-bit image without alpha whose mask is
// missing, a PNG whose last CRC is wrong), and every entry may name the same bytes. The choice
// gives up once the images it has tried add up to four of the largest: far beyond a real
// icon's handful of small images, and a bound on the work one file can ask for.
constexpr int64_t kMaxIconDecodePixels = int64_t{4} * kMaxIconSide * kMaxIconSide;

struct Candidate {
    std::span<const uint8_t> data;
    int width = 0;
    int height = 0;
    int bitCount = 0;
};

// Reads an image's size and depth from its own header. PNG: the IHDR chunk follows the 8-byte
// signature and its length and type (big-endian sizes at 16 and 20); every PNG counts as 32
// bits. Bitmap: width and doubled height at 4 and 8, bit count at 14.
bool ReadImageShape(Candidate& c) {
    try {
        ByteReader in(c.data);
        if (IsPng(c.data)) {
            in.Seek(16);
            auto big = [&in] {
                const auto b = in.Bytes(4);
                return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
            };
            const uint32_t w = big(), h = big();
            if (w == 0 || h == 0 || w > uint32_t(kMaxIconSide) || h > uint32_t(kMaxIconSide)) return false;
            c.width = int(w);
            c.height = int(h);
            c.bitCount = 32;
            return true;
        }
        const uint32_t headerSize = in.U32();
        if (headerSize < 16) return false;  // core headers do not appear in icons
        const int32_t w = in.S32(), h = in.S32();
        in.Skip(2);
        const uint16_t bits = in.U16();
        if (w <= 0 || h <= 1 || w > kMaxIconSide || h / 2 > kMaxIconSide || bits > 32) return false;
        c.width = w;
        c.height = h / 2;
        c.bitCount = bits;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::vector<Candidate> ReadDirectory(std::span<const uint8_t> file) {
    ByteReader in(file);
    in.Skip(4);  // reserved, type
    const int count = std::min<int>(in.U16(), kMaxIconEntries);
    const uint64_t directoryEnd = kHeaderBytes + uint64_t(count) * kEntryBytes;
    std::vector<Candidate> candidates;
    for (int i = 0; i < count && in.Has(kEntryBytes); ++i) {
        ByteReader entry = in.Sub(kEntryBytes);
        entry.Skip(8);  // width, height, colours, reserved, planes, bit count: not trusted
        const uint32_t size = entry.U32();
        const uint32_t offset = entry.U32();
        // In 64 bits, offset + size cannot wrap around.
        if (size < kMinImageBytes || offset < directoryEnd || uint64_t(offset) + size > file.size()) continue;
        Candidate c;
        c.data = file.subspan(offset, size);
        if (ReadImageShape(c)) candidates.push_back(c);
    }
    return candidates;
}

IconImage Decode(const Candidate& c) {
    return IsPng(c.data) ? ReadIconPng(c.data) : ReadIconDib(c.data);
}

}  // namespace

void CheckIconHeader(std::span<const uint8_t> file) {
    ByteReader in(file);
    ByteReader h = in.Sub(kHeaderBytes);                    // a shorter file is a read error
    h.Skip(2);                                              // reserved
    if (h.U16() > 1) throw EInvalidGraphic(kIconNotValid);  // 1 is an icon, 2 a cursor
}

IconImage ReadBestIconImage(std::span<const uint8_t> file, int side) {
    std::vector<Candidate> candidates;
    try {
        candidates = ReadDirectory(file);
    } catch (const Exception&) {
        throw EOutOfResources();
    }
    auto distance = [side](const Candidate& c) {
        return std::abs(c.width - side) + std::abs(c.height - side);
    };
    // Stable: among equals the directory's order stands.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (distance(a) != distance(b)) return distance(a) < distance(b);
        return a.bitCount > b.bitCount;
    });
    int64_t tried = 0;
    for (const Candidate& c : candidates) {
        tried += int64_t(c.width) * c.height;
        if (tried > kMaxIconDecodePixels) break;
        try {
            IconImage image = Decode(c);
            // The image must be what its header promised, or the choice was made on a lie.
            if (image.width == c.width && image.height == c.height) return image;
        } catch (const Exception&) {
            // A damaged image: try the next best.
        }
    }
    throw EOutOfResources();
}
