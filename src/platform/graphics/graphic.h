// TGraphic: a picture of one kind (bitmap, icon, metafile, JPEG) that knows its size, reads
// itself from a file's bytes and draws itself onto a canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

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
    // Opens the file read-only and reads it whole (ReadPictureFile, at most
    // MaxPictureFileBytes), then LoadFromBytes.
    void LoadFromFile(const std::string& fileName);

    // Draws the graphic into `rect` of the canvas's bitmap, clipped to the bitmap.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

    // Called after every change of the graphic (not after pixel writes through ScanLine).
    std::function<void()> OnChange;

protected:
    // Reports a change that has been made, so it is no const member though it writes nothing.
    void Changed() {  // NOLINT(readability-make-member-function-const)
        if (OnChange) OnChange();
    }
};
