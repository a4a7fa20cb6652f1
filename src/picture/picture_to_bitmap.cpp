#include "picture/picture_to_bitmap.h"

#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

void PictureToBitmap(TImage& image) {
    TPicture& picture = image.Picture();
    TBitmap temporary;  // released on every path, a failure included

    // Each size is read just before it is set.
    temporary.SetWidth(picture.Width());
    temporary.SetHeight(picture.Height());

    // Taken before Bitmap() below, which discards a graphic of another kind.
    TGraphic* graphic = picture.Graphic();
    temporary.Canvas().Draw(0, 0, graphic);

    TBitmap& bitmap = picture.Bitmap();
    bitmap.Assign(std::move(temporary));
    image.Refresh();
}
