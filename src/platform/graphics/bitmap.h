// TBitmap: pixels in memory, rows top first, each row padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/graphic.h"
#include "platform/graphics/pixel_memory.h"

enum TPixelFormat {
    pf24bit,  // 3 bytes per pixel: blue, green, red
    pf32bit,  // 4 bytes per pixel: blue, green, red, unused (kept at 0xFF)
};

// The screen's true-colour format: every bitmap is made in it.
inline constexpr TPixelFormat kScreenPixelFormat = pf32bit;

class TBitmap : public TGraphic {
public:
    // An empty bitmap: 0 × 0, no pixels, in the screen's format.
    TBitmap();
    ~TBitmap() override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return width_ == 0 || height_ == 0; }

    // Resizing keeps the format; once both sides are above 0 the bitmap has pixels, all white.
    // (The white is written on first access to the pixels, or never when a draw covers them.)
    // Throws EOutOfResources (bitmap unchanged) when the pixels cannot be had.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return format_; }
    // Converts the pixels in place, keeping width, height and colours; reports a change only
    // when the format really changes.
    void SetPixelFormat(TPixelFormat format);
    // The same, handing every row to `visit` (top row first) right after its conversion, while
    // its bytes are still in cache; when the format stays, the rows are handed over as they are.
    // `visit` may rewrite the row's pixels (not the bytes beyond them) and must not throw: a
    // conversion stopped part-way would leave the rows mixed.
    using RowVisitor = std::function<void(uint8_t* row)>;
    void SetPixelFormat(TPixelFormat format, const RowVisitor& visit);
    // The same, with the change from 4-byte to 3-byte pixels made by `pack` in place of the
    // plain copy of each pixel's three colour bytes: called once per row, `pack` must write the
    // row's 3-byte pixels to `dst` (which lies at or before `src`) and may change their colours
    // or look at them as it goes; it must not throw. `visit` (may be empty) then sees the row as
    // `pack` left it. Every other change of format is made as above.
    using RowPacker = std::function<void(const uint8_t* src, uint8_t* dst, size_t pixels)>;
    void SetPixelFormat(TPixelFormat format, const RowVisitor& visit, const RowPacker& pack);

    static int BytesPerPixel(TPixelFormat format) { return format == pf24bit ? 3 : 4; }
    static size_t RowBytes(int width, TPixelFormat format);
    size_t BytesPerLine() const { return RowBytes(width_, format_); }

    // The address of row `row`, 0 being the top row. Throws EInvalidOperation out of range.
    // Writes through it report no change.
    uint8_t* ScanLine(int row);
    const uint8_t* ScanLine(int row) const;
    // True when a width × height block placed at (left, top) covers every byte of the pixels:
    // the bitmap's own size, at (0, 0), in rows without padding.
    bool CoveredBy(int64_t left, int64_t top, int64_t width, int64_t height) const;
    // Row 0, for a writer about to set every byte of every row, padding included: the white a
    // freshly sized bitmap still owes is then never written. A writer that fails part-way calls
    // FillWhite before it lets the failure go on.
    uint8_t* ScanLinesToOverwrite();
    void FillWhite();

    // The drawing surface, made on first use.
    TCanvas& Canvas();

    // Takes over the source's pixels, size and format; the source is left empty.
    void Assign(TBitmap&& source);
    // Copies the source's pixels, size and format.
    void Assign(const TBitmap& source);

    // Reads a Windows bitmap file; a 0-byte file gives an empty bitmap.
    void LoadFromBytes(std::vector<uint8_t> bytes) override;

    // Copies the pixels one to one with the top-left corner at rect's top-left corner.
    void Draw(TCanvas& canvas, const TRect& rect) override;

    // Reports a change: the canvas calls it after drawing.
    void NotifyChanged() { Changed(); }

protected:
    // The file header, information header and colour masks (ReadBmp's first checks).
    void CheckStart(std::span<const uint8_t> start) const override;

private:
    void Resize(int width, int height);
    // Reading the pixels of a const bitmap also pays the white it owes, hence the mutable
    // members below.
    void FillPendingWhite() const;
    uint8_t* RowAddress(int row) const;

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = kScreenPixelFormat;
    mutable PixelBuffer pixels_;
    // The pixels are still to be made white: sizing leaves that to the first access, so that a
    // bitmap drawn over whole right away is written once instead of twice.
    mutable bool whitePending_ = false;
    std::unique_ptr<TCanvas> canvas_;
};
