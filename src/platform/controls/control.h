// TControl: a control's place and size in its parent's client area, and its repainting.
// Plain C++: a widget shows the control and listens to it as its ControlView.
//
// Left and Top, read or set, are relative to the part of the parent's client area that is
// visible at that moment: in a scrolled parent, setting Top to 1 puts the control one pixel
// below the visible top edge, wherever the parent is scrolled to. BoundsRect is the same place
// in the parent's unscrolled coordinates, where scrolling ranges are measured.
#pragma once

#include <string>

#include "platform/graphics/graphic.h"

class TControl;

// What shows a control on screen. A control without a view (in tests of the pixel work, say)
// marks and repaints nothing.
class ControlView {
public:
    virtual ~ControlView() = default;
    // The control needs repainting once the event loop is idle again.
    virtual void ControlInvalidated(TControl& control) = 0;
    // The control must be repainted before this call returns.
    virtual void ControlRefresh(TControl& control) = 0;
    // Left, top, width or height changed.
    virtual void ControlBoundsChanged(TControl& control) = 0;
    // How far the parent's client area is scrolled: the unscrolled position of its visible
    // top-left corner.
    virtual TPoint ScrollPosition() const { return {}; }
};

class TControl {
public:
    explicit TControl(std::string name) : name_(std::move(name)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }

    int Left() const { return bounds_.Left - Scrolled().X; }
    int Top() const { return bounds_.Top - Scrolled().Y; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    // In the parent's unscrolled coordinates.
    TRect BoundsRect() const { return bounds_; }

    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    // Left and top relative to the visible part of the parent's client area.
    void SetBounds(int left, int top, int width, int height);

    // Marks the control for repainting.
    void Invalidate();
    // Repaints the control at once.
    void Refresh();

    void SetView(ControlView* view) { view_ = view; }
    ControlView* View() const { return view_; }

private:
    TPoint Scrolled() const { return view_ ? view_->ScrollPosition() : TPoint{}; }

    std::string name_;
    TRect bounds_;
    ControlView* view_ = nullptr;
};
