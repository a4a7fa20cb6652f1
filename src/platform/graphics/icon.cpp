#include "platform/graphics/icon.h"

#include "platform/failures/failures.h"

// Placeholder until the reader lands.
int TIcon::Width() const { return width_; }
int TIcon::Height() const { return height_; }
bool TIcon::Empty() const { return bytes_.empty(); }
void TIcon::LoadFromBytes(std::vector<uint8_t>) { throw EInvalidGraphic(kIconNotValid); }
void TIcon::Draw(TCanvas&, const TRect&) { throw EOutOfResources(); }
