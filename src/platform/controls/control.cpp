/*
 * Keeps a control's bounds in unscrolled coordinates and passes changes and repaint requests to
 * its view, if it has one.
 */
#include "platform/controls/control.h"

void TControl::SetBounds(int left, int top, int width, int height) {
    // With the parent scrolled down to 100, a top of 1 is stored as 101.
    const TPoint scrolled = Scrolled();
    const int x = left + scrolled.X, y = top + scrolled.Y;
    const TRect bounds{x, y, x + width, y + height};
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
