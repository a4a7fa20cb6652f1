// Playing the records of a placeable Windows metafile.
#pragma once

#include <span>

#include "platform/formats/metafile/metafile_reader.h"

namespace metafile {

bool PlayPlaceable(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                   const QRectF& target, const QRectF& outputBounds);

}  // namespace metafile
