// TJPEGImage: a JPEG file held whole; its header is read at load, its pixels decoded through
// libjpeg when it is first drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/graphic.h"

class TJPEGImage : public TGraphic {
public:
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // A JPEG is empty only when it holds no data at all and has no size; one loaded from a
    // 0-byte file still tries to draw, and fails there with libjpeg's error.
    bool Empty() const override { return !loaded_; }

    // Holds the bytes and reads the header for the size; throws EJPEG ("JPEG error #%d") when
    // libjpeg cannot read it. A 0-byte file loads with size 0 × 0.
    void LoadFromBytes(std::vector<uint8_t> bytes) override;

    // Decodes at full size with the floating-point inverse DCT and block smoothing, straight
    // into the canvas's bitmap (clipped to it); grey files are quantised to at most 236 levels,
    // CMYK files turned into RGB. Throws EJPEG with libjpeg's code, EOutOfResources for a
    // picture beyond PictureFits, EInvalidGraphic for a progressive file with too many scans.
    void Draw(TCanvas& canvas, const TRect& rect) override;

protected:
    // Reads the header through libjpeg, from the file as far as it reaches (APPn segments
    // before it may be large); an empty file is left to LoadFromBytes.
    void CheckFileStart(PictureFile& file) const override;

private:
    std::vector<uint8_t> bytes_;
    bool loaded_ = false;
    int width_ = 0;
    int height_ = 0;
};
