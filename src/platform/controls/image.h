// TImage: a window-less image area holding one picture, shown at its own size at the area's
// top-left corner, clipped to the area.
#pragma once

#include "platform/controls/control.h"
#include "platform/graphics/picture.h"

class TCanvas;

class TImage : public TControl {
public:
    explicit TImage(std::string name);

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }

    // With AutoSize, every change of the picture whose sides are both above 0 gives the area
    // the picture's size, keeping its left and top.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // The canvas of the picture's bitmap. An area without a picture first gets a white bitmap of
    // its own size. Throws EInvalidOperation when the picture is of another kind.
    TCanvas& Canvas();

private:
    void PictureChanged();

    TPicture picture_;
    bool autoSize_ = false;
};
