// PNG images inside icon files (Windows Vista and later store large icon images as PNG),
// decoded through libpng's simplified interface.
#pragma once

#include <cstdint>
#include <span>

#include "platform/formats/ico_image.h"

// True when `data` begins with the PNG signature.
bool IsPng(std::span<const uint8_t> data);

// Decodes a whole PNG stream into a blended icon image. Throws EInvalidGraphic (kIconNotValid)
// for a stream libpng cannot read, EOutOfResources for one larger than kMaxIconSide or than
// the picture limit.
IconImage ReadIconPng(std::span<const uint8_t> data);
