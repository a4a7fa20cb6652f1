#include "platform/graphics/jpeg.h"

#include <utility>

#include "platform/failures/failures.h"
#include "platform/formats/jpeg_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/system/file.h"

void TJPEGImage::LoadFromBytes(std::vector<uint8_t> bytes) {
    // A 0-byte file has no header to read; it loads with no size and fails when drawn.
    const JpegHeader header = bytes.empty() ? JpegHeader{} : ReadJpegHeader(bytes);
    bytes_ = std::move(bytes);
    width_ = header.width;
    height_ = header.height;
    loaded_ = true;
    Changed();
}

void TJPEGImage::CheckFileStart(PictureFile& file) const {
    if (file.ReadStart(1).empty()) return;
    ReadJpegHeader([&file](size_t count) { return file.ReadStart(count); });
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
    // libjpeg's buffers are bounded by the picture's size: refuse what no bitmap could hold
    // before it allocates anything.
    if (!PictureFits(width_, height_)) throw EOutOfResources();
    TBitmap& bitmap = canvas.Bitmap();
    RowTarget target;
    target.bytesPerPixel = TBitmap::BytesPerPixel(bitmap.PixelFormat());
    target.left = rect.Left;
    target.top = rect.Top;
    // A decode that lands on every byte of the bitmap needs no white under it.
    const bool overwritesAll = bitmap.CoveredBy(rect.Left, rect.Top, width_, height_);
    if (!bitmap.Empty()) {
        target.firstRow = overwritesAll ? bitmap.ScanLinesToOverwrite() : bitmap.ScanLine(0);
        target.stride = bitmap.BytesPerLine();
        target.width = bitmap.Width();
        target.height = bitmap.Height();
    }
    try {
        DecodeJpeg(bytes_, target);
    } catch (...) {
        if (overwritesAll) bitmap.FillWhite();
        throw;
    }
    bitmap.NotifyChanged();
}
