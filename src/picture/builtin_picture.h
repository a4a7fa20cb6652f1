// The built-in picture: the colour JPEG the main window starts with, compiled into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/graphics/jpeg.h"

// The JPEG file: 199 × 278, baseline, 8-bit, three components sampled 4:2:0. Made by
// tools/builtin_picture.
std::span<const uint8_t> BuiltinPictureJpeg();

// A new TJPEGImage holding the built-in picture, its header read (199 × 278), its pixels not
// yet decoded.
std::unique_ptr<TJPEGImage> MakeBuiltinPicture();
