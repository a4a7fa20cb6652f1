// TGraphic: a picture of one kind (bitmap, icon, metafile, JPEG) that knows its size, reads
// itself from a file's bytes and draws itself onto a canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class PictureFile;
class TCanvas;

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

class TGraphic {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;
    virtual ~TGraphic() = default;

    // Size in pixels; 0 × 0 when there is nothing.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // True when drawing the graphic would draw nothing; decided by each kind.
    virtual bool Empty() const = 0;

    // Reads the graphic from the whole content of a file. Throws the kind's failure; a graphic
    // that failed to load is discarded by its caller, never used.
    virtual void LoadFromBytes(std::vector<uint8_t> bytes) = 0;
    // Opens the file read-only (PictureFile, bounded by MaxPictureFileBytes at this call), lets
    // the kind look at its start (CheckFileStart), then reads it whole and calls LoadFromBytes.
    void LoadFromFile(const std::string& fileName);

    // Draws the graphic into `rect` of the canvas's bitmap, clipped to the bitmap.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

    // Called after every change of the graphic (not after pixel writes through ScanLine).
    std::function<void()> OnChange;

protected:
    // How much of a file CheckStart sees: every header of a bitmap, icon or metafile fits.
    static constexpr size_t kFileStartBytes = 4096;
    // Looks at the start of a file before the rest is read and throws the kind's failure when
    // the signature or header already decides it, with the message the whole file would give.
    // By default hands the first kFileStartBytes (all of a shorter file) to CheckStart.
    virtual void CheckFileStart(PictureFile& file) const;
    // Checks the start of a file as LoadFromBytes begins its checks. A read past the end of
    // `start` fails with EReadError, which CheckFileStart ignores: the whole file decides then.
    virtual void CheckStart(std::span<const uint8_t> /*start*/) const {}

    void Changed() {
        if (OnChange) OnChange();
    }
};
