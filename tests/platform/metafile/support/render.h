// A metafile played the way the program shows it: loaded as a picture and drawn on a white
// bitmap of its size.
#pragma once

#include <QImage>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"

namespace mftest {

// Pixels as 0xRRGGBB.
struct Pixels {
    TBitmap bitmap;
    uint32_t At(int x, int y) const {
        const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

inline std::unique_ptr<Pixels> Render(const std::vector<uint8_t>& bytes) {
    TMetafile mf;
    mf.LoadFromBytes(bytes);
    auto px = std::make_unique<Pixels>();
    px->bitmap.SetSize(mf.Width(), mf.Height());
    px->bitmap.Canvas().Draw(0, 0, &mf);
    return px;
}

// The metafile played the same way, as a picture to compare with a stored rendering (the
// bitmap's 32-bit rows are QImage's RGB32 rows).
inline QImage RenderImage(TMetafile& mf) {
    TBitmap bitmap;
    bitmap.SetSize(mf.Width(), mf.Height());
    bitmap.Canvas().Draw(0, 0, &mf);
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.ScanLine(y), size_t(bitmap.Width()) * 4);
    return image;
}

inline QImage RenderImage(const std::vector<uint8_t>& bytes) {
    TMetafile mf;
    mf.LoadFromBytes(bytes);
    return RenderImage(mf);
}

}  // namespace mftest
