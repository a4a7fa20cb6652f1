/*
 * Turns the raw mode numbers of records into values that drawing can use without checking again.
 * An unknown background, graphics, fill or mix mode falls back to a fixed choice, whereas an
 * unusable miter limit keeps the previous one.
 */
#include "platform/metafile/dc/drawing_modes.h"

#include <cmath>

namespace metafile {

void DrawingModes::SetBkMode(uint32_t mode) {
    bkMode_ = mode == OPAQUE ? OPAQUE : TRANSPARENT;
}

void DrawingModes::SetGraphicsMode(uint32_t mode) {
    graphicsMode_ = mode == GM_COMPATIBLE ? GM_COMPATIBLE : GM_ADVANCED;
}

void DrawingModes::SetPolyFillMode(uint32_t mode) {
    fillMode_ = mode == WINDING ? WINDING : ALTERNATE;
}

void DrawingModes::SetRop2(uint32_t rop2) {
    // The range is tested while the value is unsigned, so the cast to int only sees known
    // operations.
    rop2_ = rop2 >= R2_BLACK && rop2 <= R2_WHITE ? int(rop2) : R2_COPYPEN;
}

// TA_CENTER holds TA_RIGHT's bit and TA_BASELINE TA_BOTTOM's: each is compared whole, and the
// other bit of either alone (4, 16) counts as left or top.
void DrawingModes::SetTextAlign(uint32_t align) {
    // Every field is written on each call, so nothing of an earlier alignment remains. For
    // example, 30 is 6 + 24: centred on the baseline.
    TextAlignment& a = textAlign_;
    switch (align & TA_CENTER) {
        case TA_CENTER:
            a.horizontal = TextRun::Horizontal::Centre;
            break;
        case TA_RIGHT:
            a.horizontal = TextRun::Horizontal::Right;
            break;
        default:
            a.horizontal = TextRun::Horizontal::Left;
            break;
    }
    // Baseline must be tested before bottom, whose single bit it contains.
    if ((align & TA_BASELINE) == TA_BASELINE)
        a.vertical = TextRun::Vertical::Baseline;
    else if (align & TA_BOTTOM)
        a.vertical = TextRun::Vertical::Bottom;
    else
        a.vertical = TextRun::Vertical::Top;
    a.updatesCurrent = align & TA_UPDATECP;
    a.rightToLeft = align & TA_RTLREADING;
}

void DrawingModes::SetMiterLimit(double limit) {
    if (std::isfinite(limit) && limit >= 1 && limit < 1e4) miterLimit_ = limit;
}

}  // namespace metafile
