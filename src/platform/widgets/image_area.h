// TImageArea: the widget that shows a TImage. It has no native window of its own; its parent
// paints it in stacking order, so an area without a picture lets what lies beneath show through.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "platform/controls/image.h"
#include "platform/widgets/render_cache.h"

class TBitmap;
class QPainter;

class TImageArea : public QWidget, private ControlView {
    Q_OBJECT

public:
    TImageArea(QWidget* parent, std::string name);
    ~TImageArea() override;

    TImage& Image() { return image_; }

    // Called after the area's left, top, width or height changed (the window recomputes its
    // scrolling range).
    std::function<void()> OnBoundsChanged;

    // True while a graphic that is not a bitmap is known to fail drawing; cleared on the next
    // change of the picture.
    bool RenderingFailed() const { return rendering_.Failed(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ControlInvalidated(TControl& control) override;
    void ControlRefresh(TControl& control) override;
    void ControlBoundsChanged(TControl& control) override;
    TPoint ScrollPosition() const override;

    void Paint(QPainter& painter, const QRect& exposed);

    TImage image_;
    // What is painted: the picture's own bitmap, or the rendering of another kind of graphic,
    // made when the area is first drawn.
    TRenderCache rendering_;
};

// Draws the part of `bitmap` that falls in `exposed` (widget coordinates, bitmap at the
// origin), pixel for pixel, never smoothed: only the exposed rows and columns are touched.
void PaintBitmap(QPainter& painter, const TBitmap& bitmap, const QRect& exposed);
