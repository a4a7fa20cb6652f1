// The rendering of a graphic that is not a bitmap (a JPEG, icon or metafile), made the first
// time it is asked for and kept until the picture changes.
#pragma once

#include <memory>

class TBitmap;
class TGraphic;

class TRenderCache {
public:
    TRenderCache();
    ~TRenderCache();

    // The bitmap that shows `graphic`: the graphic itself when it is a bitmap; otherwise the
    // graphic rendered onto a white bitmap of its size, the same way the conversion to a bitmap
    // draws it, made on the first call. Null for no graphic, an empty one, or one that failed
    // to render (undecodable data, or too large to hold): a failure is not tried again until
    // Forget.
    const TBitmap* BitmapOf(TGraphic* graphic);

    // The graphic changed: the rendering and the memory of a failure no longer hold.
    void Forget();

    bool Failed() const { return failed_; }

private:
    std::unique_ptr<TBitmap> rendered_;
    bool failed_ = false;
};
