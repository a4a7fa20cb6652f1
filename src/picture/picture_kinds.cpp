/*
 * Registers picture file formats by extension, each with a factory that makes a
 * default-constructed graphic of the matching class.
 */
#include "picture/picture_kinds.h"

#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"

namespace {

template <typename Kind>
TFileFormat Format(const char* extension, const char* description) {
    // The explicit conversion gives every lambda the same return type, a pointer to the base
    // class, whatever Kind is.
    return {extension, description, [] { return std::unique_ptr<TGraphic>(std::make_unique<Kind>()); }};
}

}  // namespace

void RegisterPictureKinds() {
    // The library's own kinds first, then the JPEG support that the program adds.
    RegisterFileFormat(Format<TBitmap>("bmp", "Bitmaps"));
    RegisterFileFormat(Format<TIcon>("ico", "Icons"));
    RegisterFileFormat(Format<TMetafile>("emf", "Enhanced Metafiles"));
    // Both metafile extensions create the same class, so the new object is not told which one was
    // chosen.
    RegisterFileFormat(Format<TMetafile>("wmf", "Metafiles"));
    RegisterFileFormat(Format<TJPEGImage>("jpg", "JPEG Image File"));
    RegisterFileFormat(Format<TJPEGImage>("jpeg", "JPEG Image File"));
}
