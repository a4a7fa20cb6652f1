#include "platform/graphics/jpeg.h"

#include "platform/failures/failures.h"

// Placeholder until the reader lands.
void TJPEGImage::LoadFromBytes(std::vector<uint8_t>) { throw EJPEG(0); }
void TJPEGImage::Draw(TCanvas&, const TRect&) { throw EJPEG(0); }
