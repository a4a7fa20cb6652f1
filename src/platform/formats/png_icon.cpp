#include "platform/formats/png_icon.h"

#include <png.h>

#include <cstring>

#include "platform/failures/failures.h"
#include "platform/system/picture_size.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Releases libpng's state on every path; libpng keeps its own setjmp inside the simplified
// interface, so no jump ever crosses our frames.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

}  // namespace

bool IsPng(std::span<const uint8_t> data) {
    return data.size() >= sizeof kPngSignature &&
           std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

IconImage ReadIconPng(std::span<const uint8_t> data) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size()))
        throw EInvalidGraphic(kIconNotValid);
    if (png.image.width > uint32_t(kMaxIconSide) || png.image.height > uint32_t(kMaxIconSide) ||
        !PictureFits(png.image.width, png.image.height))
        throw EOutOfResources();
    png.image.format = PNG_FORMAT_BGRA;  // straight (not premultiplied) alpha, 8 bits
    IconImage out;
    out.blend = true;
    const RowTarget rows = out.Allocate(int(png.image.width), int(png.image.height));
    if (!png_image_finish_read(&png.image, nullptr, rows.firstRow, png_int_32(rows.stride), nullptr))
        throw EInvalidGraphic(kIconNotValid);
    return out;
}
