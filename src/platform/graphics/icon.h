// TIcon: a Windows icon file, held whole; its images are decoded when it is first drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/graphic.h"

struct IconImage;

// The system's standard icon size: an icon reports it as its size, before and after drawing
// (the system makes every icon it draws this size).
inline constexpr int kStandardIconSize = 32;

class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override;

    // Holds the file; tests only its 6-byte header: shorter gives EReadError, a type field
    // greater than 1 gives EInvalidGraphic (kIconNotValid).
    void LoadFromBytes(std::vector<uint8_t> bytes) override;

    // Draws the image that best fits the standard size at its own size at rect's top-left
    // corner, clipped to rect and to the bitmap: images with alpha blended onto what is there,
    // others through their AND mask. The image is decoded on the first drawing and kept. A
    // damaged icon (no usable image) throws EOutOfResources.
    void Draw(TCanvas& canvas, const TRect& rect) override;

protected:
    // The 6-byte icon header.
    void CheckStart(std::span<const uint8_t> start) const override;

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<IconImage> image_;  // decoded on first drawing
};
