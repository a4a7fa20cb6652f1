// The device-independent bitmap inside an icon file: the narrow entry that the icon reader
// uses into the bitmap reader's steps.
#pragma once

#include <cstdint>
#include <span>

#include "platform/formats/ico_image.h"

// Decodes one icon image stored as a bitmap without its file header: information header,
// colour table, the colour (XOR) rows and the 1-bit AND mask rows. The header's height counts
// both, so the image is half as tall. Throws our failures (EReadError, EInvalidGraphic,
// EOutOfResources for an image beyond kMaxIconSide) for data that makes no image.
IconImage ReadIconDib(std::span<const uint8_t> data);
