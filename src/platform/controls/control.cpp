#include "platform/controls/control.h"

void TControl::SetBounds(int left, int top, int width, int height) {
    const TRect bounds{left, top, left + width, top + height};
    if (bounds == bounds_) return;
    bounds_ = bounds;
    if (view_) view_->ControlBoundsChanged(*this);
}

void TControl::Invalidate() {
    if (view_) view_->ControlInvalidated(*this);
}

void TControl::Refresh() {
    if (view_) view_->ControlRefresh(*this);
}
