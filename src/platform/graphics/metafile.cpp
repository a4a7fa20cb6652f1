#include "platform/graphics/metafile.h"

#include "platform/failures/failures.h"

// Placeholder until the reader lands.
void TMetafile::LoadFromBytes(std::vector<uint8_t>) { throw EInvalidGraphic(kMetafileNotValid); }
void TMetafile::Draw(TCanvas&, const TRect&) {}
