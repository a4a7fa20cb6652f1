// Reading a metafile at load: which format the bytes hold, whether its header makes a
// metafile, its size in screen pixels, and what the player needs to map it.
#pragma once

#include <QRectF>
#include <cstdint>
#include <span>

#include "platform/metafile/canvas/metafile_canvas.h"
#include "platform/metafile/metafile_info.h"

namespace metafile {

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

}  // namespace metafile
