/*
 * Holds a JPEG file as a constant array and hands it out as bytes or as a new image object.
 */
#include "picture/builtin_picture.h"

#include <vector>

namespace {

constexpr uint8_t kJpeg[] = {
#include "picture/builtin_picture_data.inc"
};

}  // namespace

std::span<const uint8_t> BuiltinPictureJpeg() {
    // The view stays valid throughout, as the array has static storage.
    return kJpeg;
}

std::unique_ptr<TJPEGImage> MakeBuiltinPicture() {
    auto picture = std::make_unique<TJPEGImage>();
    const std::span<const uint8_t> jpeg = BuiltinPictureJpeg();
    picture->LoadFromBytes(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    return picture;
}
