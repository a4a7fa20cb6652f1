/*
 * Fits the area to its picture under AutoSize, and gives drawing code a bitmap canvas, made on
 * first use if there is no picture.
 */
#include "platform/controls/image.h"

#include <memory>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

TImage::TImage(std::string name) : TControl(std::move(name)) {
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    if (autoSize_) PictureChanged();
}

void TImage::PictureChanged() {
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    // Needed even after SetBounds, which tells the view nothing when a new picture has the same
    // size as the old one.
    Invalidate();
}

TCanvas& TImage::Canvas() {
    if (!picture_.Graphic()) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(Width(), Height());
        picture_.SetGraphic(std::move(bitmap));
    }
    auto* bitmap = dynamic_cast<TBitmap*>(picture_.Graphic());
    // The cast gives null for an icon or JPEG, which is left unconverted.
    if (!bitmap) throw EInvalidOperation(kCannotModifyImage);
    return bitmap->Canvas();
}
