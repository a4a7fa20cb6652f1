#include "platform/formats/jpeg_reader.h"

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <exception>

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

enum class Outcome { kDone, kLibjpegError, kTooLarge, kTooManyScans, kSourceFailed };

// How the rows libjpeg produces become target pixels.
enum class Conversion {
    kDirect,        // libjpeg writes the target's own B, G, R(, X) layout
    kColorMap,      // 8-bit indices into libjpeg's colour map (grey files)
    kCmyk,          // plain CMYK: 0 means no ink
    kInvertedCmyk,  // Adobe's CMYK as Photoshop writes it: 0 means full ink
};

// libjpeg reports a fatal error by calling error_exit, which must not return; ours jumps back
// to the setjmp point of the function that runs libjpeg. The outcome and the message code
// travel in this struct, which outlives the jump.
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

// The header reader's source: the file's bytes, asked for as libjpeg needs them. Past the end
// it gives what jpeg_mem_src gives at the end of its buffer (a warning and an EOI marker, as
// often as asked), and for an empty file the same error, so the header reads alike from a file
// and from memory.
struct FileSource {
    jpeg_source_mgr pub;  // first, so libjpeg's pointer to it is a pointer to us
    const JpegFileStart* start = nullptr;
    size_t handedOver = 0;       // bytes of the file given to libjpeg so far
    std::exception_ptr failure;  // what the file's reading threw
};

// Bytes asked for at each fill: a little at first (most files are decided by their first
// markers), then steps small enough that a refused file is not read much beyond its header.
constexpr size_t kSourceFirst = 4096;
constexpr size_t kSourceStep = size_t{64} << 10;

void InitSource(j_decompress_ptr /*cinfo*/) {}
void TermSource(j_decompress_ptr /*cinfo*/) {}

boolean FillFromFile(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    std::span<const uint8_t> held;
    try {
        held = (*src->start)(src->handedOver + (src->handedOver == 0 ? kSourceFirst : kSourceStep));
    } catch (...) {
        src->failure = std::current_exception();
    }
    if (src->failure) Fail(reinterpret_cast<j_common_ptr>(cinfo), Outcome::kSourceFailed);
    if (held.size() <= src->handedOver) {
        if (src->handedOver == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEndOfImage;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = held.data() + src->handedOver;
    src->pub.bytes_in_buffer = held.size() - src->handedOver;
    src->handedOver = held.size();
    return TRUE;
}

// As libjpeg's own sources skip: through the buffer, filling it as often as needed.
void SkipInFile(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        src->fill_input_buffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void InstallFileSource(jpeg_decompress_struct& cinfo, FileSource& src, const JpegFileStart* start) {
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillFromFile;
    src.pub.skip_input_data = SkipInFile;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.start = start;
    cinfo.src = &src.pub;
}

// Everything libjpeg changes while it runs and that is read after a jump back from ErrorExit.
// A local of the function that calls setjmp, changed after setjmp, has no determinate value
// after the jump (and volatile cannot be applied to libjpeg's structures), so this lives in the
// caller's frame and the function that calls setjmp reaches it only through a pointer.
struct Decompression {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    Conversion conversion = Conversion::kDirect;
    FileSource source{};
};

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

// The two functions that call setjmp. Their own locals are never changed after it: the libjpeg
// state is in `d`, in the caller's frame, and the jump back from ErrorExit skips no destructor.
// Failures come back as an outcome, for the caller to raise once libjpeg's memory is released.
Outcome RunDecoder(Decompression* d, const uint8_t* data, size_t size, const RowTarget* target, int* code) {
    InstallErrorManager(d->cinfo, d->err);
    if (setjmp(d->err.jump)) {  // NOLINT(cert-err52-cpp): see ErrorManager
        jpeg_destroy_decompress(&d->cinfo);
        *code = d->err.code;
        return d->err.outcome;
    }
    jpeg_create_decompress(&d->cinfo);
    d->progress.progress_monitor = LimitScans;
    d->cinfo.progress = &d->progress;

    // An empty buffer is libjpeg's JERR_INPUT_EMPTY, raised right here.
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->cinfo, TRUE);
    if (!PictureFits(d->cinfo.image_width, d->cinfo.image_height)) {
        jpeg_destroy_decompress(&d->cinfo);
        return Outcome::kTooLarge;
    }
    ConfigureDecoder(d->cinfo, *target, d->conversion);
    jpeg_start_decompress(&d->cinfo);
    if (ReadRows(d->cinfo, *target, d->conversion)) jpeg_finish_decompress(&d->cinfo);
    jpeg_destroy_decompress(&d->cinfo);
    return Outcome::kDone;
}

Outcome RunHeaderReader(Decompression* d, const JpegFileStart* start, JpegHeader* header, int* code) {
    InstallErrorManager(d->cinfo, d->err);
    if (setjmp(d->err.jump)) {  // NOLINT(cert-err52-cpp): see ErrorManager
        jpeg_destroy_decompress(&d->cinfo);
        *code = d->err.code;
        return d->err.outcome;
    }
    jpeg_create_decompress(&d->cinfo);
    InstallFileSource(d->cinfo, d->source, start);
    // Reading up to the first scan also checks the frame: a 12-bit file fails here.
    jpeg_read_header(&d->cinfo, TRUE);
    header->width = int(d->cinfo.image_width);
    header->height = int(d->cinfo.image_height);
    jpeg_destroy_decompress(&d->cinfo);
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
    return ReadJpegHeader([data](size_t /*count*/) { return data; });
}

JpegHeader ReadJpegHeader(const JpegFileStart& start) {
    Decompression state;
    JpegHeader header;
    int code = 0;
    const Outcome outcome = RunHeaderReader(&state, &start, &header, &code);
    if (outcome == Outcome::kSourceFailed) std::rethrow_exception(state.source.failure);
    if (outcome != Outcome::kDone) Raise(outcome, code);
    return header;
}

void DecodeJpeg(std::span<const uint8_t> data, const RowTarget& target) {
    Decompression state;
    int code = 0;
    const Outcome outcome = RunDecoder(&state, data.data(), data.size(), &target, &code);
    if (outcome != Outcome::kDone) Raise(outcome, code);
}
