// Reading a metafile at load: which format the bytes hold, whether its header makes a
// metafile, its size in screen pixels, and what the player needs to map it.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <span>

#include "platform/metafile/metafile_canvas.h"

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

// The content decides: more than 100 bytes, a first record of type 1 and " EMF" at offset 40.
bool IsEnhancedMetafile(std::span<const uint8_t> bytes);

// Checks the header and computes the size. Throws EReadError ("Stream read error") when an
// enhanced metafile ends before the length its header gives, EInvalidGraphic ("Metafile is
// not valid") when the bytes cannot make a metafile.
MetafileInfo ReadMetafileHeader(std::span<const uint8_t> bytes);

// Plays the records onto `canvas`, the picture's box scaled onto `target`; `outputBounds` is
// the whole drawable area. Never throws for damaged content: a record that cannot be read
// stops the playing and what was drawn stays. Returns false when it stopped early.
bool PlayMetafile(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                  const QRectF& target, const QRectF& outputBounds);

// Named limits on the work one file can cause.
// Records played: far more than any real picture holds (the biggest we know have ~10^5).
inline constexpr uint64_t kMaxRecords = 4'000'000;

}  // namespace metafile
