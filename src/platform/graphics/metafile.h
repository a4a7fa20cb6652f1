// TMetafile: an enhanced (EMF) or placeable Windows (WMF) metafile, held whole and played
// when drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/graphic.h"
#include "platform/metafile/metafile_info.h"

class TMetafile : public TGraphic {
public:
    int Width() const override { return info_.width; }
    int Height() const override { return info_.height; }
    bool Empty() const override { return bytes_.empty(); }

    // The content decides the format: more than 100 bytes whose first record has type 1 and
    // the " EMF" signature is enhanced; anything else must be a placeable WMF.
    void LoadFromBytes(std::vector<uint8_t> bytes) override;

    // Plays the metafile scaled to rect; whatever it does not paint is left as it was.
    void Draw(TCanvas& canvas, const TRect& rect) override;

protected:
    // The header record (of an EMF: its fixed part and the length it states).
    void CheckStart(std::span<const uint8_t> start) const override;

private:
    std::vector<uint8_t> bytes_;
    // The header as read at load: the size, and what the player needs to map the records.
    metafile::MetafileInfo info_;
};
