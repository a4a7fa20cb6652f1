// Encodes pixels to a JPEG file in memory with plain libjpeg, for building test and benchmark
// inputs.
#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

struct JpegEncoding {
    int width = 0;
    int height = 0;
    int components = 3;                  // bytes per input pixel
    J_COLOR_SPACE colorSpace = JCS_RGB;  // of the input rows
    int quality = 90;
    // Called after jpeg_set_defaults and before the quality is set, for any other setting.
    std::function<void(jpeg_compress_struct&)> adjust = {};
};

// `row(y)` gives input row y, width × components bytes; rows are asked for once each, top
// to bottom.
inline std::vector<uint8_t> EncodeJpeg(const JpegEncoding& encoding,
                                       const std::function<const uint8_t*(int y)>& row) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(encoding.width);
    cinfo.image_height = JDIMENSION(encoding.height);
    cinfo.input_components = encoding.components;
    cinfo.in_color_space = encoding.colorSpace;
    jpeg_set_defaults(&cinfo);
    if (encoding.adjust) encoding.adjust(cinfo);
    jpeg_set_quality(&cinfo, encoding.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads the input rows.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row(int(cinfo.next_scanline)))};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}
