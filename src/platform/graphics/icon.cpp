#include "platform/graphics/icon.h"

#include <algorithm>

#include "platform/failures/failures.h"
#include "platform/formats/ico_image.h"
#include "platform/formats/ico_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

// src over dst by alpha a, rounded to nearest.
uint8_t Blend(uint8_t src, uint8_t dst, uint8_t a) {
    return uint8_t((src * a + dst * (255 - a) + 127) / 255);
}

}  // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

int TIcon::Width() const {
    return kStandardIconSize;
}
int TIcon::Height() const {
    return kStandardIconSize;
}
bool TIcon::Empty() const {
    return bytes_.empty();
}

void TIcon::LoadFromBytes(std::vector<uint8_t> bytes) {
    CheckIconHeader(bytes);
    bytes_ = std::move(bytes);
    image_.reset();
    Changed();
}

void TIcon::CheckStart(std::span<const uint8_t> start) const {
    CheckIconHeader(start);
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
    if (!image_) image_ = std::make_unique<IconImage>(ReadBestIconImage(bytes_, kStandardIconSize));
    const IconImage& image = *image_;
    TBitmap& target = canvas.Bitmap();
    if (target.Empty()) return;

    // The part of the image inside both rect and the bitmap, in 64 bits so that no corner
    // arithmetic can wrap.
    const int64_t left = std::max<int64_t>({rect.Left, 0});
    const int64_t top = std::max<int64_t>({rect.Top, 0});
    const int64_t right = std::min<int64_t>({int64_t(rect.Left) + image.width, rect.Right, target.Width()});
    const int64_t bottom =
        std::min<int64_t>({int64_t(rect.Top) + image.height, rect.Bottom, target.Height()});
    if (left >= right || top >= bottom) return;

    const int bytesPerPixel = TBitmap::BytesPerPixel(target.PixelFormat());
    for (int64_t y = top; y < bottom; ++y) {
        const int64_t sy = y - rect.Top;
        uint8_t* out = target.ScanLine(int(y));
        for (int64_t x = left; x < right; ++x) {
            const int64_t sx = x - rect.Left;
            const size_t at = size_t(sy) * size_t(image.width) + size_t(sx);
            const uint8_t* src = image.pixels.data() + 4 * at;
            uint8_t* dst = out + x * bytesPerPixel;
            for (int c = 0; c < 3; ++c) {
                if (image.blend) {
                    dst[c] = Blend(src[c], dst[c], src[3]);
                } else {
                    // Windows' two-mask drawing: screen AND mask, then XOR colour. A set mask
                    // bit keeps the screen (changed only where the colour is not black).
                    const uint8_t keep = image.andMask[at] ? 0xFF : 0x00;
                    dst[c] = uint8_t((dst[c] & keep) ^ src[c]);
                }
            }
        }
    }
    target.NotifyChanged();
}
