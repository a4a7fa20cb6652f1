// What the header of a metafile tells the player: its format, its size, where its records
// begin and how its coordinates map. The reader fills it in; the players and the record
// loop below it read it.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstddef>
#include <cstdint>

namespace metafile {

enum class MetafileKind { Enhanced, Placeable };

struct MetafileInfo {
    MetafileKind kind = MetafileKind::Enhanced;
    int width = 0;  // screen pixels at 96 per inch
    int height = 0;
    size_t length = 0;       // bytes that belong to the metafile (EMF: the header's length)
    size_t firstRecord = 0;  // offset of the first record after the header(s)
    // EMF: the picture's box in device units (its frame, or its bounds when the frame is
    // empty), and the device's pixels per millimetre.
    QRectF deviceBox;
    QSizeF pixelsPerMm{96 / 25.4, 96 / 25.4};
    // Placeable WMF: the bounding box in logical units.
    QRectF logicalBox;
};

// Named limits on the work one file can cause.
// Records played: far more than any real picture holds (the biggest we know have ~10^5).
inline constexpr uint64_t kMaxRecords = 4'000'000;

}  // namespace metafile
