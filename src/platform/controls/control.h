// TControl: a control's place and size in its parent's client area, and its repainting.
// Plain C++: a widget shows the control and listens to it as its ControlView.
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
};

class TControl {
public:
    explicit TControl(std::string name) : name_(std::move(name)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    TRect BoundsRect() const { return bounds_; }

    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height);

    // Marks the control for repainting.
    void Invalidate();
    // Repaints the control at once.
    void Refresh();

    void SetView(ControlView* view) { view_ = view; }
    ControlView* View() const { return view_; }

private:
    std::string name_;
    TRect bounds_;
    ControlView* view_ = nullptr;
};
