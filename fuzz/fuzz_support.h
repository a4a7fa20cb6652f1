// What every fuzz target does: read the input as a picture of one kind through the same entry
// that loading a file uses, then convert it to a bitmap as the program does after a load.
// Failures of our family are the expected answer to a bad file; anything else is a finding.
#pragma once

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/formats/bmp_reader.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/system/picture_size.h"

// 64 megapixels: far beyond any picture a few fuzz bytes could justify, and small enough that
// two 4-byte bitmaps of it stay well inside libFuzzer's memory limit, so an out-of-memory report
// is a real fault.
inline constexpr int64_t kFuzzPixelLimit = int64_t{64} << 20;

// The largest picture or metafile canvas a fuzz target decodes and converts: 1024 × 1024
// pixels, the largest image an icon may hold (so the icon target never meets it), 4 MiB per
// 32-bit bitmap. Decoding, converting and filling cost time in proportion to the area, and a
// few fuzz bytes can claim tens of megapixels (a run-length bitmap, a JPEG frame, a metafile's
// bounds): above this area the fuzzer would spend its time moving pixels instead of trying
// inputs, and under load such an input reads as a timeout. No code of the readers is reached
// only by a larger picture: the size checks run first, and a picture beyond kFuzzPixelLimit
// still goes on to the program, which refuses it before allocating.
inline constexpr int64_t kFuzzCanvasPixels = int64_t{1} << 20;

// The replay in the tests sets VESPLIN_FUZZ_ANY_SIZE: it reads the real files, large ones
// among them, and decodes every picture whole.
inline bool CanvasLimitApplies() {
    static const bool applies = std::getenv("VESPLIN_FUZZ_ANY_SIZE") == nullptr;
    return applies;
}

// True for a picture the target leaves alone: above kFuzzCanvasPixels and within what the
// program would allocate.
inline bool TooLargeToFuzz(int64_t width, int64_t height) {
    return CanvasLimitApplies() && width > 0 && height > 0 && width * height > kFuzzCanvasPixels &&
           PictureFits(width, height);
}

// The bitmap reader decodes as it loads: runs its checks up to where it asks for the rows and
// tells whether the picture it would then decode is too large to fuzz. A file it refuses
// before that is not too large; loading it fails the same way.
inline bool BmpTooLargeToFuzz(std::span<const uint8_t> bytes) {
    struct RowsAsked {
        int width;
        int height;
    };
    try {
        ReadBmp(bytes, [](int width, int height) -> RowTarget { throw RowsAsked{width, height}; });
    } catch (const RowsAsked& asked) {
        return TooLargeToFuzz(asked.width, asked.height);
    } catch (const Exception&) {
    }
    return false;
}

// Text in metafiles needs Qt's font database: a GUI application on the offscreen platform.
inline void FuzzInitialize() {
    SetMaxPicturePixels(kFuzzPixelLimit);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

inline void LoadAndConvert(std::unique_ptr<TGraphic> graphic, const uint8_t* data, size_t size) {
    TImage image("Image1");
    image.SetAutoSize(true);
    try {
        graphic->LoadFromBytes(std::vector<uint8_t>(data, data + size));
        if (TooLargeToFuzz(graphic->Width(), graphic->Height())) return;
        image.Picture().SetGraphic(std::move(graphic));
        PictureToBitmap(image);
    } catch (const Exception&) {
    }
}
