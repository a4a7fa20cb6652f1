// TIcon: a Windows icon file, held whole; its images are decoded when it is first drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/graphic.h"

// The system's standard icon size: an icon not yet drawn reports it as its size.
inline constexpr int kStandardIconSize = 32;

class TIcon : public TGraphic {
public:
    int Width() const override;
    int Height() const override;
    bool Empty() const override;

    // Holds the file; tests only its 6-byte header: shorter gives EReadError, a type field
    // greater than 1 gives EInvalidGraphic (kIconNotValid).
    void LoadFromBytes(std::vector<uint8_t> bytes) override;

    // Draws the image that best fits the standard size at its own size at rect's top-left
    // corner, transparent pixels leaving the canvas as it was. A damaged icon throws
    // EOutOfResources (or a more precise system-style failure).
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    std::vector<uint8_t> bytes_;
    int width_ = kStandardIconSize;
    int height_ = kStandardIconSize;
};
