#include "platform/graphics/metafile.h"

#include <QImage>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/metafile/canvas/painter_canvas.h"
#include "platform/metafile/metafile_reader.h"

void TMetafile::LoadFromBytes(std::vector<uint8_t> bytes) {
    // Throws before anything changes, so a failed load leaves this graphic as it was.
    const metafile::MetafileInfo info = metafile::ReadMetafileHeader(bytes);
    bytes_ = std::move(bytes);
    info_ = info;
    Changed();
}

void TMetafile::CheckStart(std::span<const uint8_t> start) const {
    metafile::ReadMetafileHeader(start);
}

// Plays onto the bitmap's pixels in place. A damaged record ends the playing without a
// failure: what was drawn before it stays, as the system's player leaves it.
void TMetafile::Draw(TCanvas& canvas, const TRect& rect) {
    TBitmap& target = canvas.Bitmap();
    if (Empty() || target.Empty() || rect.Width() == 0 || rect.Height() == 0) return;
    const bool wide = target.PixelFormat() == pf32bit;
    QImage view(target.ScanLine(0), target.Width(), target.Height(), qsizetype(target.BytesPerLine()),
                wide ? QImage::Format_RGB32 : QImage::Format_BGR888);
    {
        metafile::PainterCanvas painter(view);
        metafile::PlayMetafile(bytes_, info_, painter,
                               QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()),
                               QRectF(0, 0, target.Width(), target.Height()));
    }
    if (wide) {
        // Raster operations may have touched the unused byte; it stays 0xFF. The width is read
        // once: a byte written through a row pointer may alias the bitmap, so the compiler
        // would read it again for every pixel.
        const size_t width = size_t(target.Width());
        for (int y = 0; y < target.Height(); ++y) {
            uint8_t* row = target.ScanLine(y);
            for (size_t x = 0; x < width; ++x) row[4 * x + 3] = 0xFF;
        }
    }
    target.NotifyChanged();
}
