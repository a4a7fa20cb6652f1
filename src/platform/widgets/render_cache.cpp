/*
 * Hands out a bitmap for a graphic, drawing other kinds once and remembering either the result or
 * the failure.
 */
#include "platform/widgets/render_cache.h"

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pixel_memory.h"

TRenderCache::TRenderCache() = default;
TRenderCache::~TRenderCache() = default;

const TBitmap* TRenderCache::BitmapOf(TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return nullptr;
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) return bitmap;
    // The cache does not record which graphic it drew, so Forget must come before asking about
    // another one.
    if (rendered_) return rendered_.get();
    if (failed_) return nullptr;
    try {
        // Checked before any bitmap is allocated; the throw lands in the catch below, like a
        // failed draw.
        if (!PictureFits(graphic->Width(), graphic->Height())) throw EOutOfResources();
        auto rendered = std::make_unique<TBitmap>();
        rendered->SetSize(graphic->Width(), graphic->Height());
        rendered->Canvas().Draw(0, 0, graphic);
        rendered_ = std::move(rendered);
    } catch (...) {
        failed_ = true;
        return nullptr;
    }
    return rendered_.get();
}

void TRenderCache::Forget() {
    rendered_.reset();
    failed_ = false;
}
