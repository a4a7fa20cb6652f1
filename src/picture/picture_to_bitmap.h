#pragma once

class TImage;

// Re-renders whatever the image area's picture holds (bitmap, icon, metafile, JPEG) onto a new
// white bitmap of the same size in the screen's format, and makes that bitmap the picture.
// A picture that already is a bitmap makes the same round trip. The area is repainted before
// the call returns. On a failure (no memory for the pixels, a JPEG or icon that cannot be
// decoded) the picture and the area are left as they were.
void PictureToBitmap(TImage& image);
