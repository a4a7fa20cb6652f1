#include "platform/formats/bmp_icon_dib.h"

#include "platform/failures/failures.h"
#include "platform/formats/bmp_dib.h"
#include "platform/formats/byte_reader.h"
#include "platform/system/picture_size.h"

namespace {

// The AND mask: 1 bit per pixel, rows bottom up, each padded to 4 bytes.
std::vector<uint8_t> ReadAndMask(ByteReader& in, int width, int height) {
    const size_t rowBytes = (size_t(width) + 31) / 32 * 4;
    std::vector<uint8_t> mask(size_t(width) * size_t(height));
    for (int stored = 0; stored < height; ++stored) {
        const uint8_t* row = in.Bytes(rowBytes).data();
        uint8_t* out = mask.data() + size_t(height - 1 - stored) * size_t(width);
        for (int x = 0; x < width; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return mask;
}

}  // namespace

IconImage ReadIconDib(std::span<const uint8_t> data) {
    ByteReader in(data);
    dib::InfoHeader header = dib::ReadInfoHeader(in);
    // The height covers the colour rows and the mask rows below them; both run bottom up.
    if (header.height < 0) throw EInvalidGraphic(kIconNotValid);
    header.height /= 2;
    if (!dib::IsInfoHeaderValid(header) || header.compression == dib::Compression::kRle8 ||
        header.compression == dib::Compression::kRle4)
        throw EInvalidGraphic(kIconNotValid);
    if (header.width > kMaxIconSide || header.height > kMaxIconSide ||
        !PictureFits(header.width, header.height))
        throw EOutOfResources();
    const dib::Masks masks = dib::ReadMasks(in, header);
    // Indices beyond a short table show its padding, black, as Windows draws them.
    const dib::ColorTable table = dib::ReadColorTable(in, header, dib::StatedColorEntries(header));

    if (dib::StoredRowBytes(header) * uint64_t(header.height) > in.Remaining()) throw EReadError();
    IconImage image;
    const RowTarget target = image.Allocate(int(header.width), int(header.height));
    const dib::DecodeResult result = dib::DecodePlainRows(in, header, masks, table, target);

    // Only 32-bit images carry alpha; one whose alpha is 0 throughout predates alpha icons
    // and is drawn through its mask like the others.
    image.blend = header.bitCount == 32 && result.anyAlpha;
    if (!image.blend) image.andMask = ReadAndMask(in, image.width, image.height);
    return image;
}
