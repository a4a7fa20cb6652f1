// Reader of Windows icon files: the 6-byte header, the image directory, the choice of image.
#pragma once

#include <cstdint>
#include <span>

#include "platform/formats/ico_image.h"

// Tests the header as loading does: shorter than 6 bytes is EReadError, a type field above 1
// is EInvalidGraphic (kIconNotValid). Nothing else is looked at until the icon is drawn.
void CheckIconHeader(std::span<const uint8_t> file);

// Decodes the image that best fits side × side (see ico_reader.cpp for the rule). Directory
// entries that point outside the file or whose image does not decode are passed over; when no
// image is left, or the images tried add up to four of the largest an icon may hold, the icon
// is damaged and this throws EOutOfResources.
IconImage ReadBestIconImage(std::span<const uint8_t> file, int side);
