#include "platform/formats/jpeg_reader.h"

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>

#include "platform/failures/failures.h"
#include "platform/system/picture_size.h"

namespace {

// libjpeg keeps a whole-image buffer only for progressive and multi-scan files: every DCT
// coefficient, 2 bytes each, one per sample of each of at most four components, and no
// component has more samples than the picture has pixels. The slack covers the row buffers
// and the padding of each component to whole MCUs (up to 32 rows of a 65,500-pixel row).
// libjpeg asks for backing store beyond this bound, which we do not have, and fails with
// JERR_NO_BACKING_STORE instead of allocating more.
constexpr int64_t kJpegBytesPerPixel = int64_t{4} * 2;
constexpr int64_t kJpegMemorySlack = int64_t{64} << 20;

// Rows handed to libjpeg per jpeg_read_scanlines call when it writes straight into the
// target: enough for a whole iMCU row of 2×2 sampled data, so the upsampler emits it at once.
constexpr int kRowBatch = 16;

enum class Outcome { kDone, kLibjpegError, kTooLarge, kTooManyScans };

// How the rows libjpeg produces become target pixels.
enum class Conversion {
    kDirect,        // libjpeg writes the target's own B, G, R(, X) layout
    kColorMap,      // 8-bit indices into libjpeg's colour map (grey files)
    kCmyk,          // plain CMYK: 0 means no ink
    kInvertedCmyk,  // Adobe's CMYK as Photoshop writes it: 0 means full ink
};

// libjpeg reports a fatal error by calling error_exit, which must not return; ours jumps back
// to the one setjmp point in the function that owns the libjpeg state. The outcome and the
// message code travel in this struct, which outlives the jump.
struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    Outcome outcome;
    int code;
};

[[noreturn]] void Fail(j_common_ptr cinfo, Outcome outcome) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->outcome = outcome;
    err->code = cinfo->err->msg_code;
    std::longjmp(err->jump, 1);  // NOLINT(cert-err52-cpp): libjpeg's only way back from error_exit
}

void ErrorExit(j_common_ptr cinfo) {
    Fail(cinfo, Outcome::kLibjpegError);
}

// Warnings (corrupt data, a premature end of the file) are not failures: libjpeg substitutes
// what it cannot read and goes on, and so do we, silently.
void IgnoreMessage(j_common_ptr /*cinfo*/, int /*level*/) {}
void IgnoreOutput(j_common_ptr /*cinfo*/) {}

// libjpeg calls the progress monitor between units of work, each new scan included.
void LimitScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxProgressiveScans)
        Fail(cinfo, Outcome::kTooManyScans);
}

void InstallErrorManager(jpeg_decompress_struct& cinfo, ErrorManager& err) {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = IgnoreMessage;
    err.pub.output_message = IgnoreOutput;
    err.outcome = Outcome::kDone;
    err.code = 0;
}

void ConfigureDecoder(jpeg_decompress_struct& cinfo, const RowTarget& target, Conversion& conversion) {
    const int64_t pixels = int64_t(cinfo.image_width) * int64_t(cinfo.image_height);
    cinfo.mem->max_memory_to_use = long(pixels * kJpegBytesPerPixel + kJpegMemorySlack);

    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    switch (cinfo.num_components) {
        case 1:
            // libjpeg's one-pass quantiser (the two-pass one serves only 3-component output)
            // with its default Floyd-Steinberg dither.
            cinfo.quantize_colors = TRUE;
            cinfo.desired_number_of_colors = 236;
            conversion = Conversion::kColorMap;
            break;
        case 4:
            // libjpeg turns YCCK into CMYK but has no CMYK-to-RGB conversion of its own.
            // Photoshop writes CMYK inverted and marks its files with an Adobe APP14 segment.
            cinfo.out_color_space = JCS_CMYK;
            conversion = cinfo.saw_Adobe_marker ? Conversion::kInvertedCmyk : Conversion::kCmyk;
            break;
        default:
            // Three components, and anything else libjpeg can bring to RGB; it refuses the
            // rest with its own error.
            cinfo.out_color_space = target.bytesPerPixel == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
            conversion = Conversion::kDirect;
            break;
    }
}

inline uint8_t Scale255(unsigned a, unsigned b) {
    return uint8_t((a * b + 127) / 255);
}

// Writes `count` pixels of one libjpeg output row, starting at its pixel `from`, to `out`.
void ConvertRow(const jpeg_decompress_struct& cinfo, Conversion conversion, const JSAMPLE* in, int from,
                int count, uint8_t* out, int bytesPerPixel) {
    switch (conversion) {
        case Conversion::kDirect:
            std::copy_n(in + size_t(from) * size_t(bytesPerPixel), size_t(count) * size_t(bytesPerPixel),
                        out);
            return;
        case Conversion::kColorMap: {
            const JSAMPLE* map = cinfo.colormap[0];
            for (int x = 0; x < count; ++x, out += bytesPerPixel) {
                const uint8_t level = map[in[from + x]];
                out[0] = out[1] = out[2] = level;
                if (bytesPerPixel == 4) out[3] = 0xFF;
            }
            return;
        }
        case Conversion::kCmyk:
        case Conversion::kInvertedCmyk: {
            const bool inverted = conversion == Conversion::kInvertedCmyk;
            for (int x = 0; x < count; ++x, out += bytesPerPixel) {
                const JSAMPLE* p = in + 4 * size_t(from + x);
                // Stored values: how much light each ink lets through when inverted, how much
                // ink otherwise.
                const auto light = [&](int i) { return inverted ? unsigned(p[i]) : 255u - p[i]; };
                const unsigned k = light(3);
                out[0] = Scale255(light(2), k);
                out[1] = Scale255(light(1), k);
                out[2] = Scale255(light(0), k);
                if (bytesPerPixel == 4) out[3] = 0xFF;
            }
            return;
        }
    }
}

// Reads the output rows into the target. Rows that fit the target whole go straight into it;
// clipped rows and rows that need converting pass through one scratch row from libjpeg's own
// pool. Returns false when it stopped at the target's bottom before the picture's.
// libjpeg may longjmp out of here: plain locals only.
bool ReadRows(jpeg_decompress_struct& cinfo, const RowTarget& t, Conversion conversion) {
    const int64_t width = cinfo.output_width;
    const int bpp = t.bytesPerPixel;
    const bool straight = conversion == Conversion::kDirect && t.left >= 0 && t.left + width <= t.width;
    JSAMPARRAY scratch = nullptr;
    if (!straight) {
        scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    }
    // The visible columns: picture pixels [from, from + count) land at target column toX.
    const int from = t.left < 0 ? int(std::min<int64_t>(-int64_t(t.left), width)) : 0;
    const int64_t toX = int64_t(t.left) + from;
    const int count = int(std::max<int64_t>(0, std::min<int64_t>(width - from, int64_t(t.width) - toX)));

    while (cinfo.output_scanline < cinfo.output_height) {
        const int64_t y = int64_t(t.top) + cinfo.output_scanline;
        if (y >= t.height) return false;
        if (straight && y >= 0) {
            JSAMPROW rows[kRowBatch];
            const int64_t n =
                std::min<int64_t>({kRowBatch, cinfo.output_height - cinfo.output_scanline, t.height - y});
            for (int64_t i = 0; i < n; ++i)
                rows[i] = t.firstRow + size_t(y + i) * t.stride + size_t(t.left) * bpp;
            jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
        } else {
            jpeg_read_scanlines(&cinfo, scratch, 1);
            if (y >= 0 && count > 0)
                ConvertRow(cinfo, conversion, scratch[0], from, count,
                           t.firstRow + size_t(y) * t.stride + size_t(toX) * bpp, bpp);
        }
    }
    return true;
}

// The only function that calls setjmp: it owns the libjpeg state as plain locals, so the jump
// back from ErrorExit skips no destructor. Failures come back as an outcome, for the caller
// to raise once libjpeg's memory is released.
Outcome RunDecoder(const uint8_t* data, size_t size, const RowTarget* target, int* code) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    Conversion conversion = Conversion::kDirect;
    InstallErrorManager(cinfo, err);
    if (setjmp(err.jump)) {  // NOLINT(cert-err52-cpp): see ErrorManager
        jpeg_destroy_decompress(&cinfo);
        *code = err.code;
        return err.outcome;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;

    // An empty buffer is libjpeg's JERR_INPUT_EMPTY, raised right here.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!PictureFits(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::kTooLarge;
    }
    ConfigureDecoder(cinfo, *target, conversion);
    jpeg_start_decompress(&cinfo);
    if (ReadRows(cinfo, *target, conversion)) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return Outcome::kDone;
}

Outcome RunHeaderReader(const uint8_t* data, size_t size, JpegHeader* header, int* code) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    InstallErrorManager(cinfo, err);
    if (setjmp(err.jump)) {  // NOLINT(cert-err52-cpp): see ErrorManager
        jpeg_destroy_decompress(&cinfo);
        *code = err.code;
        return err.outcome;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // Reading up to the first scan also checks the frame: a 12-bit file fails here.
    jpeg_read_header(&cinfo, TRUE);
    header->width = int(cinfo.image_width);
    header->height = int(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return Outcome::kDone;
}

[[noreturn]] void Raise(Outcome outcome, int code) {
    switch (outcome) {
        case Outcome::kTooLarge:
            throw EOutOfResources();
        case Outcome::kTooManyScans:
            throw EInvalidGraphic("JPEG image has more than " + std::to_string(kMaxProgressiveScans) +
                                  " scans");
        default:
            throw EJPEG(code);
    }
}

}  // namespace

JpegHeader ReadJpegHeader(std::span<const uint8_t> data) {
    JpegHeader header;
    int code = 0;
    const Outcome outcome = RunHeaderReader(data.data(), data.size(), &header, &code);
    if (outcome != Outcome::kDone) Raise(outcome, code);
    return header;
}

void DecodeJpeg(std::span<const uint8_t> data, const RowTarget& target) {
    int code = 0;
    const Outcome outcome = RunDecoder(data.data(), data.size(), &target, &code);
    if (outcome != Outcome::kDone) Raise(outcome, code);
}
