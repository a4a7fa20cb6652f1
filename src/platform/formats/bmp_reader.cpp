#include "platform/formats/bmp_reader.h"

#include "platform/failures/failures.h"

// Placeholder until the reader lands.
void ReadBmp(std::span<const uint8_t>, TBitmap&) { throw EInvalidGraphic(kBitmapNotValid); }
