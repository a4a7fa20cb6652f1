/*
 * Keeps a picture in one block of memory and resizes, converts, copies, loads and draws it. A
 * newly sized block is only flagged as owing white; row access through RowAddress pays that debt
 * first, while code that goes straight to pixels_ must settle or clear the flag itself. The row
 * stride is not stored but worked out from width_ and format_, so those fields and the block have
 * to change together. Sizing, conversion, loading and assignment end in Changed, whereas writes
 * through a row pointer report nothing.
 */
#include "platform/graphics/bitmap.h"

#include <cstring>
#include <utility>

#include "platform/failures/failures.h"
#include "platform/formats/bmp_reader.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/row_kernels.h"

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

size_t TBitmap::RowBytes(int width, TPixelFormat format) {
    // Rounds up to the next multiple of 4: 5 pixels of 3 bytes give 15, plus 3 is 18, and clearing
    // the low two bits leaves 16.
    return (size_t(width) * size_t(BytesPerPixel(format)) + 3) & ~size_t{3};
}

void TBitmap::SetWidth(int width) {
    SetSize(width, height_);
}
void TBitmap::SetHeight(int height) {
    SetSize(width_, height);
}

void TBitmap::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    Resize(width, height);
    Changed();
}

void TBitmap::Resize(int width, int height) {
    if (width < 0 || height < 0) throw EInvalidOperation("Invalid bitmap size");
    // Built apart from the members, so a throw on the way leaves the old pixels and size in place.
    // With either side 0 it stays empty.
    PixelBuffer pixels;
    if (width > 0 && height > 0) {
        if (!PictureFits(width, height)) throw EOutOfResources();
        const size_t bytes = RowBytes(width, format_) * size_t(height);
        pixels = PixelBuffer(bytes);
    }
    pixels_ = std::move(pixels);
    whitePending_ = pixels_.size() > 0;
    width_ = width;
    height_ = height;
}

void TBitmap::FillPendingWhite() const {
    if (!whitePending_) return;
    std::memset(pixels_.data(), 0xFF, pixels_.size());
    whitePending_ = false;
}

namespace {

// 4-byte pixels to 3-byte pixels within one buffer. Each target row starts at or before its
// source row and each target pixel at or before its source pixel, so a forward pass never
// overwrites bytes it has yet to read.
void Pack32To24InPlace(uint8_t* data, int width, int height, size_t fromStride, size_t toStride,
                       const TBitmap::RowPacker& pack, const TBitmap::RowVisitor& visit) {
    // Rows must go top to bottom. At width 5 the strides are 20 and 16, so row 1 moves from offset
    // 20 to 16, over bytes of row 0 that are already packed.
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = data + size_t(y) * toStride;
        pack(data + size_t(y) * fromStride, dst, size_t(width));
        // Clears the padding, which would otherwise keep stale bytes of the 4-byte pixels; at
        // width 5 that is the one byte at offset 15.
        std::memset(dst + 3 * size_t(width), 0, toStride - 3 * size_t(width));
        if (visit) visit(dst);
    }
}

void CopyRow(const uint8_t* src, TPixelFormat from, uint8_t* dst, TPixelFormat to, int count) {
    if (from == to) {
        std::memcpy(dst, src, size_t(count) * size_t(TBitmap::BytesPerPixel(from)));
    } else if (from == pf24bit) {
        pixel_rows::Best().widen(src, dst, size_t(count));
    } else {
        pixel_rows::Best().pack(src, dst, size_t(count));
    }
}

}  // namespace

void TBitmap::SetPixelFormat(TPixelFormat format) {
    SetPixelFormat(format, nullptr);
}

void TBitmap::SetPixelFormat(TPixelFormat format, const RowVisitor& visit) {
    SetPixelFormat(format, visit, pixel_rows::Best().pack);
}

void TBitmap::SetPixelFormat(TPixelFormat format, const RowVisitor& visit, const RowPacker& pack) {
    if (format == format_) {
        if (visit && !Empty())
            for (int y = 0; y < height_; ++y) visit(ScanLine(y));
        return;
    }
    const size_t toStride = RowBytes(width_, format);
    if (!Empty()) {
        // The conversion below reads pixels_ directly, and a flag left set would make the next row
        // access paint white over the converted rows.
        FillPendingWhite();
        if (format == pf24bit) {
            Pack32To24InPlace(pixels_.data(), width_, height_, BytesPerLine(), toStride, pack, visit);
            if (!pixels_.Reuse(toStride * size_t(height_))) {
                // A watched build keeps no slack past the last row: the packed rows move to a
                // block of their own size.
                PixelBuffer exact(toStride * size_t(height_));
                std::memcpy(exact.data(), pixels_.data(), exact.size());
                pixels_ = std::move(exact);
            }
        } else {
            // Rows grow here, so a forward pass in place would overwrite pixels not yet read; a
            // second block is needed.
            PixelBuffer wider(toStride * size_t(height_));
            for (int y = 0; y < height_; ++y) {
                uint8_t* row = wider.data() + size_t(y) * toStride;
                CopyRow(ScanLine(y), format_, row, format, width_);
                if (visit) visit(row);
            }
            pixels_ = std::move(wider);
        }
    }
    // Set only after the loops, because BytesPerLine and ScanLine above still need the old format
    // to find the source rows.
    format_ = format;
    Changed();
}

uint8_t* TBitmap::RowAddress(int row) const {
    if (row < 0 || row >= height_ || Empty()) throw EInvalidOperation("Scan line index out of range");
    FillPendingWhite();
    return pixels_.data() + size_t(row) * BytesPerLine();
}

uint8_t* TBitmap::ScanLine(int row) {
    return RowAddress(row);
}

const uint8_t* TBitmap::ScanLine(int row) const {
    return RowAddress(row);
}

bool TBitmap::CoveredBy(int64_t left, int64_t top, int64_t width, int64_t height) const {
    // The last test rejects padded rows: in pf24bit a width of 4 passes (12 bytes, 12 used), a
    // width of 5 fails (16 bytes, 15 used).
    return !Empty() && left == 0 && top == 0 && width == width_ && height == height_ &&
           BytesPerLine() == size_t(width_) * size_t(BytesPerPixel(format_));
}

uint8_t* TBitmap::ScanLinesToOverwrite() {
    if (Empty()) throw EInvalidOperation("Scan line index out of range");
    whitePending_ = false;
    return pixels_.data();
}

void TBitmap::FillWhite() {
    whitePending_ = pixels_.size() > 0;
    FillPendingWhite();
}

TCanvas& TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
    return *canvas_;
}

// Each bitmap keeps its own canvas_, since a canvas is bound to the bitmap it was made for. Only
// this bitmap reports a change.
void TBitmap::Assign(TBitmap&& source) {
    if (&source == this) return;
    pixels_ = std::move(source.pixels_);
    whitePending_ = std::exchange(source.whitePending_, false);
    width_ = std::exchange(source.width_, 0);
    height_ = std::exchange(source.height_, 0);
    format_ = source.format_;
    Changed();
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    PixelBuffer copy(source.pixels_.size());
    // White still owed is not copied; the flag is carried over instead and the copy pays on its
    // own first access.
    if (source.pixels_.size() && !source.whitePending_)
        std::memcpy(copy.data(), source.pixels_.data(), source.pixels_.size());
    pixels_ = std::move(copy);
    whitePending_ = source.whitePending_;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    Changed();
}

void TBitmap::LoadFromBytes(std::vector<uint8_t> bytes) {
    if (bytes.empty()) {
        Resize(0, 0);
    } else {
        // The reader asks for rows once the file has passed its checks: the bitmap is then made
        // anew in the screen's format.
        ReadBmp(bytes, [this](int width, int height) {
            // Emptying first drops the old pixels, so the format switch has nothing to convert,
            // and a file of the same size still gets a fresh block rather than SetSize's early
            // return.
            SetSize(0, 0);
            SetPixelFormat(kScreenPixelFormat);
            SetSize(width, height);
            return RowTarget{ScanLine(0), size_t(BytesPerLine()), width, height};
        });
    }
    Changed();
}

void TBitmap::CheckStart(std::span<const uint8_t> start) const {
    if (!start.empty()) CheckBmpHeaders(start);  // an empty file is an empty bitmap
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    TBitmap& target = canvas.Bitmap();
    if (Empty() || target.Empty()) return;
    // Clip the copy to both bitmaps.
    const int srcX = rect.Left < 0 ? -rect.Left : 0;
    // Only rect's top-left corner counts. With Left at -10, a source 100 wide and a target 50
    // wide, srcX is 10, dstX is 0 and w is min(90, 50) = 50.
    const int srcY = rect.Top < 0 ? -rect.Top : 0;
    const int dstX = rect.Left + srcX;
    const int dstY = rect.Top + srcY;
    const int64_t w = std::min<int64_t>(int64_t(width_) - srcX, int64_t(target.Width()) - dstX);
    const int64_t h = std::min<int64_t>(int64_t(height_) - srcY, int64_t(target.Height()) - dstY);
    if (w <= 0 || h <= 0) return;
    const int bppFrom = BytesPerPixel(format_);
    const int bppTo = BytesPerPixel(target.PixelFormat());
    // A copy over every byte of the target makes its white fill needless.
    if (&target != this && target.CoveredBy(dstX, dstY, w, h)) target.whitePending_ = false;
    // When the copy covers only part of a target that still owes white, the first target.ScanLine
    // call paints the whole target before any row lands.
    for (int64_t y = 0; y < h; ++y) {
        CopyRow(ScanLine(int(srcY + y)) + size_t(srcX) * bppFrom, format_,
                target.ScanLine(int(dstY + y)) + size_t(dstX) * bppTo, target.PixelFormat(), int(w));
    }
    target.NotifyChanged();
}
