// What every fuzz target does: read the input as a picture of one kind through the same entry
// that loading a file uses, then convert it to a bitmap as the program does after a load.
// Failures of our family are the expected answer to a bad file; anything else is a finding.
#pragma once

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/pixel_memory.h"

// 64 megapixels: far beyond any picture a few fuzz bytes could justify, and small enough that
// two 4-byte bitmaps of it stay well inside libFuzzer's memory limit, so an out-of-memory report
// is a real fault.
inline constexpr int64_t kFuzzPixelLimit = int64_t{64} << 20;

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
        image.Picture().SetGraphic(std::move(graphic));
        PictureToBitmap(image);
    } catch (const Exception&) {
    }
}
