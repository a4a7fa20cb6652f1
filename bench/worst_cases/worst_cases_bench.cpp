// Crafted worst cases for every reader: inputs made to cost as much work as their bytes allow.
// Each case is made in code at two sizes, N and 4N (file bytes grow with N), and loaded the
// way the program loads it. The summary prints the time per input byte and per output pixel
// and the ratio of the two times: about 4 means the work grows with the file, about 16 means a
// quadratic loop, about 1 means a limit cut the work off.
//
// Cases that need pictures beyond the measured memory limit run at a lowered one
// (SetMaxPicturePixels), said in the case's name.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
// clang-format on

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/formats/ico_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/metafile/canvas/painter_canvas.h"
#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/metafile_reader.h"
#include "support/jpeg_encode.h"
#include "support/metafile_builder.h"

namespace {

using namespace mftest;

using Bytes = std::vector<uint8_t>;

// Files are written with the tests' writer (support/metafile_builder.h): its Bytes for the
// raster formats, its builders for the metafiles.

// ---- What one case does ----

struct Result {
    int64_t pixels = 0;   // the loaded picture's pixels (the icon image's, the target's)
    std::string outcome;  // "loaded", "stopped early" or the failure's message
};

struct Case {
    std::string name;
    int64_t n = 0;           // the smaller size, in the case's own unit
    bool single = false;     // one size only (a limit case, not a growth case)
    int64_t pixelLimit = 0;  // SetMaxPicturePixels for the run; 0 keeps the measured limit
    int iterations = 0;      // fixed iterations for heavy cases; 0 lets the library choose
    std::function<Bytes(int64_t)> make;
    std::function<Result(const Bytes&)> load;
    // Measured with fresh memory: no untimed load first. Otherwise one load runs before the
    // timing, so that the pixel buffer kept for reuse exists and the kernel's first-touch page
    // faults (expensive on virtual machines) do not swamp the readers' own work.
    bool cold = false;
};

constexpr int64_t k64MP = int64_t{64} << 20;

// ---- Loading, the way the program loads each kind ----

Result LoadBmp(const Bytes& file) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(file);
    } catch (const Exception& e) {
        return {0, e.Message()};
    }
    return {int64_t(bitmap.Width()) * bitmap.Height(), "loaded"};
}

// The icon's image is decoded when it is first drawn; the choice is what costs.
Result LoadIcon(const Bytes& file) {
    try {
        TIcon icon;
        icon.LoadFromBytes(file);
        const IconImage image = ReadBestIconImage(file, kStandardIconSize);
        return {int64_t(image.width) * image.height, "loaded"};
    } catch (const Exception& e) {
        return {0, e.Message()};
    }
}

// Load reads the header; the first drawing decodes, into a bitmap of the picture's size.
Result LoadJpeg(const Bytes& file) {
    try {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(file);
        TBitmap target;
        // A picture beyond the limit is refused by the drawing itself, before it allocates.
        if (PictureFits(jpeg.Width(), jpeg.Height()))
            target.SetSize(jpeg.Width(), jpeg.Height());
        else
            target.SetSize(1, 1);
        jpeg.Draw(target.Canvas(), TRect{0, 0, jpeg.Width(), jpeg.Height()});
        return {int64_t(jpeg.Width()) * jpeg.Height(), "loaded"};
    } catch (const Exception& e) {
        return {0, e.Message()};
    }
}

// As TMetafile::Draw plays it, keeping the player's answer (whether it stopped early).
Result LoadMetafile(const Bytes& file) {
    try {
        const metafile::MetafileInfo info = metafile::ReadMetafileHeader(file);
        TBitmap target;
        target.SetSize(info.width, info.height);
        QImage view(target.ScanLine(0), target.Width(), target.Height(), qsizetype(target.BytesPerLine()),
                    QImage::Format_RGB32);
        bool played = false;
        {
            metafile::PainterCanvas canvas(view);
            const QRectF all(0, 0, target.Width(), target.Height());
            played = metafile::PlayMetafile(file, info, canvas, all, all);
        }
        return {int64_t(info.width) * info.height, played ? "loaded" : "stopped early"};
    } catch (const Exception& e) {
        return {0, e.Message()};
    }
}

// ---- BMP ----

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiBitfields = 3;

// File header, 40-byte information header, then `extra` (masks or colour table) and the pixels.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
          const std::vector<uint32_t>& extra, const Bytes& pixels) {
    mftest::Bytes w;
    const uint32_t offset = 14 + 40 + 4 * uint32_t(extra.size());
    w.U8('B');
    w.U8('M');
    w.U32(offset + uint32_t(pixels.size()));
    w.U32(0);
    w.U32(offset);
    w.U32(40);
    w.S32(width);
    w.S32(height);
    w.U16(1);
    w.U16(bits);
    w.U32(compression);
    w.U32(uint32_t(pixels.size()));
    w.U32(2835);
    w.U32(2835);
    w.U32(compression == kBiBitfields ? 0 : uint32_t(extra.size()));
    w.U32(0);
    for (uint32_t v : extra) w.U32(v);
    w.Append(pixels);
    return std::move(w.data);
}

const std::vector<uint32_t> kGrays = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) t[i] = i * 0x010101;
    return t;
}();

// Nothing but the end-of-bitmap marker: every pixel takes entry 0.
Bytes RleBomb(int64_t pixels) {
    const int32_t width = 8192;
    return Bmp(width, int32_t(pixels / width), 8, kBiRle8, kGrays, {0, 1});
}

// ---- JPEG ----

// A picture whose blocks all carry AC energy, so that every scan has coefficients to send.
Bytes EncodeJpeg(int width, int height, const std::function<void(jpeg_compress_struct&)>& tune) {
    std::vector<uint8_t> pixels(size_t(width) * 3);
    return ::EncodeJpeg({.width = width, .height = height, .quality = 92, .adjust = tune}, [&](int y) {
        for (int x = 0; x < width; ++x) {
            pixels[3 * x] = uint8_t((x * 13) ^ (y * 7));
            pixels[3 * x + 1] = uint8_t(x + 3 * y);
            pixels[3 * x + 2] = uint8_t((x * y) >> 3);
        }
        return pixels.data();
    });
}

// A progressive script of exactly `count` scans: the DC of all components, then every AC
// coefficient of every component on its own, first at a coarse precision and then refined one
// bit at a time (libjpeg accepts any prefix of such a script that holds the DC scan).
std::vector<jpeg_scan_info> ManyScans(int count) {
    std::vector<jpeg_scan_info> scans;
    scans.push_back(jpeg_scan_info{3, {0, 1, 2, 0}, 0, 0, 0, 0});
    constexpr int kTop = 10;  // libjpeg's largest successive-approximation shift for 8 bits
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; ++k) scans.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, k, k, 0, kTop});
    for (int al = kTop - 1; al >= 0; --al)
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < 64; ++k) scans.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, k, k, al + 1, al});
    scans.resize(size_t(count));
    return scans;
}

Bytes ProgressiveWithScans(int side, int count) {
    const std::vector<jpeg_scan_info> script = ManyScans(count);
    return EncodeJpeg(side, side, [&](jpeg_compress_struct& c) {
        c.scan_info = script.data();
        c.num_scans = int(script.size());
    });
}

// Empty COM and APP1 segments between SOI and the frame: 4 bytes each.
Bytes ManyMarkers(int64_t count) {
    static const Bytes small = EncodeJpeg(64, 64, nullptr);
    mftest::Bytes w;
    w.U8(0xFF);
    w.U8(0xD8);
    for (int64_t i = 0; i < count; ++i) {
        w.U8(0xFF);
        w.U8(i % 2 ? 0xFE : 0xE1);
        w.U8(0);
        w.U8(2);
    }
    w.data.insert(w.data.end(), small.begin() + 2, small.end());
    return std::move(w.data);
}

// A small baseline file whose frame claims width × height: its data ends after the first few
// blocks, and libjpeg fills the rest (with warnings) as the drawing asks for every row.
Bytes ClaimedSize(int width, int height) {
    static const Bytes small = EncodeJpeg(64, 64, nullptr);
    Bytes b = small;
    for (size_t i = 0; i + 8 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
            b[i + 5] = uint8_t(height >> 8);
            b[i + 6] = uint8_t(height);
            b[i + 7] = uint8_t(width >> 8);
            b[i + 8] = uint8_t(width);
            break;
        }
    }
    return b;
}

// ---- ICO ----

// A 32-bit 1024 × 1024 image whose alpha is 0 throughout, so it needs an AND mask, and whose
// data ends before the mask: it decodes whole and only then fails.
Bytes LateFailingDib() {
    mftest::Bytes w;
    w.U32(40);
    w.S32(1024);
    w.S32(2048);
    w.U16(1);
    w.U16(32);
    w.Zeros(24);
    w.Zeros(size_t(1024) * 1024 * 4);
    return std::move(w.data);
}

Bytes IconDirectory(int count, const std::vector<std::pair<uint32_t, uint32_t>>& sizeAndOffset) {
    mftest::Bytes w;
    w.U16(0);
    w.U16(1);
    w.U16(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const auto& [size, offset] = sizeAndOffset[size_t(i) % sizeAndOffset.size()];
        w.U8(0);
        w.U8(0);
        w.U8(0);
        w.U8(0);
        w.U16(1);
        w.U16(32);
        w.U32(size);
        w.U32(offset);
    }
    return std::move(w.data);
}

// `count` entries all naming `image`, which follows the directory.
Bytes IconOfOneImage(int64_t count, const Bytes& image) {
    const uint32_t offset = 6 + 16 * uint32_t(count);
    Bytes file = IconDirectory(int(count), {{uint32_t(image.size()), offset}});
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// `count` entries all naming the same late-failing image.
Bytes IconSameImage(int64_t count) {
    static const Bytes dib = LateFailingDib();
    return IconOfOneImage(count, dib);
}

// `count` entries at offsets 40 bytes apart: each header lies in the previous image's pixels,
// so every entry is a different late-failing image over almost the same bytes.
Bytes IconShiftedImages(int64_t count) {
    const uint32_t base = 6 + 16 * uint32_t(count);
    const uint32_t imageBytes = 40 + 1024 * 1024 * 4;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (int64_t i = 0; i < count; ++i) entries.push_back({imageBytes, base + 40 * uint32_t(i)});
    mftest::Bytes w;
    w.Append(IconDirectory(int(count), entries));
    w.Zeros(size_t(40) * size_t(count) + (imageBytes - 40));
    for (int64_t i = 0; i < count; ++i) {
        mftest::Bytes h;
        h.U32(40);
        h.S32(1024);
        h.S32(2048);
        h.U16(1);
        h.U16(32);
        std::copy(h.data.begin(), h.data.end(), w.data.begin() + base + 40 * i);
    }
    return std::move(w.data);
}

// A 1024 × 1024 PNG of one colour (a few kilobytes that inflate to 4 MB) whose last IDAT
// chunk has a wrong CRC: libpng checks it once the rows are inflated, and then fails.
Bytes PngBomb() {
    QImage image(1024, 1024, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Bytes png(data.begin(), data.end());
    // Chunks: 4-byte big-endian length, type, data, CRC. Spoil the last IDAT's CRC.
    size_t lastIdatCrc = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length =
            size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) lastIdatCrc = at + 8 + length;
        at += 12 + length;
    }
    png[lastIdatCrc] ^= 0xFF;
    return png;
}

Bytes IconSamePng(int64_t count) {
    static const Bytes png = PngBomb();
    return IconOfOneImage(count, png);
}

// A PNG header claiming 100000 × 100000 in every entry.
Bytes IconHugePng(int64_t count) {
    Bytes png = PngBomb();
    for (int i = 0; i < 2; ++i) {
        const uint32_t side = 100000;
        for (int k = 0; k < 4; ++k) png[16 + 4 * i + k] = uint8_t(side >> (24 - 8 * k));
    }
    return IconOfOneImage(count, png);
}

// ---- EMF ----

constexpr int kEmfSide = 1000;
constexpr uint32_t kBlackBrush = 0x80000004;  // a stock object

// An enhanced metafile of kEmfSide × kEmfSide pixels: its bounds are the picture, its frame
// is left empty.
mftest::EmfBuilder Emf() {
    mftest::EmfBuilder emf(kEmfSide, kEmfSide);
    emf.Frame(0, 0).Device(1024, 768, 320, 240);
    return emf;
}

mftest::Bytes Params(std::initializer_list<int32_t> values) {
    mftest::Bytes b;
    for (int32_t v : values) b.S32(v);
    return b;
}

// RGNDATA of `count` 2 × 2 squares on a 4-pixel grid, none touching another.
void RegionData(mftest::Bytes& w, int64_t count) {
    w.U32(32).U32(1).U32(uint32_t(count)).U32(uint32_t(16 * count));
    w.Rect(0, 0, kEmfSide, kEmfSide);
    constexpr int kColumns = kEmfSide / 4;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t x = int32_t(i % kColumns) * 4, y = int32_t(i / kColumns % kColumns) * 4;
        w.Rect(x, y, x + 2, y + 2);
    }
}

void ClipToSquares(mftest::EmfBuilder& emf, int64_t count) {
    mftest::Bytes b;
    b.U32(32 + 16 * uint32_t(count)).U32(5);  // RGN_COPY
    RegionData(b, count);
    emf.Record(EMR_EXTSELECTCLIPRGN, b);
}

Bytes EmfSetPixels(int64_t n) {
    auto emf = Emf();
    for (int64_t i = 0; i < n; ++i)
        emf.Record(EMR_SETPIXELV,
                   Params({int32_t(i % kEmfSide), int32_t(i / kEmfSide % kEmfSide), 0x0000FF}));
    return emf.Build();
}

// n LineTo records across the picture, with the default pen or with a one-pixel pen of `style`.
Bytes EmfLineTos(int64_t n, uint32_t style) {
    auto emf = Emf();
    if (style != 0) emf.Pen(1, style, 0, 0).Select(1);
    emf.MoveTo(0, 0);
    for (int64_t i = 0; i < n; ++i) emf.LineTo(int32_t(i * 7 % kEmfSide), int32_t(i * 13 % kEmfSide));
    return emf.Build();
}

// Create a brush in a slot, select it, fill nothing, delete it; slots cycle through the table.
Bytes EmfObjectChurn(int64_t n) {
    auto emf = Emf();
    for (int64_t i = 0; i < n; ++i) {
        const auto slot = uint32_t(1 + i * 7919 % 65000);
        emf.Brush(slot, 0, uint32_t(i & 0xFFFFFF)).Select(slot);
        emf.Record(EMR_DELETEOBJECT, mftest::Bytes().U32(slot));
    }
    return emf.Build();
}

// n SaveDC records nested as deep as allowed, in blocks that RestoreDC(1) unwinds at once.
Bytes EmfSaveNesting(int64_t n) {
    auto emf = Emf();
    for (int64_t i = 0; i < n; ++i) {
        emf.Record(EMR_SAVEDC, {});
        if (i % int64_t(metafile::kMaxSaveDepth) == int64_t(metafile::kMaxSaveDepth) - 1)
            emf.Record(EMR_RESTOREDC, Params({1}));
    }
    return emf.Build();
}

// A clip of n squares, then n SaveDC/RestoreDC pairs: each restore puts the clip back.
Bytes EmfRestoreBigClip(int64_t n) {
    auto emf = Emf();
    ClipToSquares(emf, n);
    for (int64_t i = 0; i < n; ++i) emf.Record(EMR_SAVEDC, {}).Record(EMR_RESTOREDC, Params({-1}));
    return emf.Build();
}

// A clip of n squares, then n OffsetClipRgn records moving it back and forth.
Bytes EmfOffsetBigClip(int64_t n) {
    auto emf = Emf();
    ClipToSquares(emf, n);
    for (int64_t i = 0; i < n; ++i) emf.Record(EMR_OFFSETCLIPRGN, Params({i % 2 ? -1 : 1, 0}));
    return emf.Build();
}

// An extended pen with n user dash entries, then n short lines drawn with it.
Bytes EmfLongDashPen(int64_t n) {
    auto emf = Emf();
    mftest::Bytes w;
    w.U32(1);                       // slot
    w.Zeros(16);                    // no pattern bitmap
    w.U32(0x10007);                 // PS_GEOMETRIC | PS_USERSTYLE
    w.U32(1).U32(0).U32(0).U32(0);  // width, BS_SOLID, colour, hatch
    w.U32(uint32_t(n));
    for (int64_t i = 0; i < n; ++i) w.U32(uint32_t(1 + i % 5));
    emf.Record(EMR_EXTCREATEPEN, w).Select(1).MoveTo(0, 0);
    for (int64_t i = 0; i < n; ++i) emf.LineTo(int32_t(i % 2 ? 0 : 10), int32_t(i % 2 ? 0 : 10));
    return emf.Build();
}

// One POLYPOLYGON16 record of n small triangles.
Bytes EmfPolyPolygon(int64_t n) {
    auto emf = Emf();
    mftest::Bytes w;
    w.Rect(0, 0, kEmfSide, kEmfSide).U32(uint32_t(n)).U32(uint32_t(3 * n));
    for (int64_t i = 0; i < n; ++i) w.U32(3);
    for (int64_t i = 0; i < n; ++i) {
        const int32_t x = int32_t(i * 37 % (kEmfSide - 8)), y = int32_t(i * 101 % (kEmfSide - 8));
        for (int32_t v : {x, y, x + 8, y, x, y + 8}) w.S16(int16_t(v));
    }
    emf.Record(EMR_POLYPOLYGON16, w);
    return emf.Build();
}

// One FILLRGN or FRAMERGN record of n squares, with the stock black brush.
Bytes EmfRegionRecord(int64_t n, uint32_t type) {
    auto emf = Emf();
    mftest::Bytes w;
    w.Rect(0, 0, kEmfSide, kEmfSide).U32(32 + 16 * uint32_t(n)).U32(kBlackBrush);
    if (type == EMR_FRAMERGN) w.S32(1).S32(1);
    RegionData(w, n);
    emf.Record(type, w);
    return emf.Build();
}

Bytes EmfClipRegion(int64_t n) {
    auto emf = Emf();
    ClipToSquares(emf, n);
    return emf.Build();
}

// n STRETCHDIBITS records, each stretching a 1 × 1 DIB over the whole picture.
Bytes EmfStretchTiny(int64_t n) {
    auto emf = Emf();
    for (int64_t i = 0; i < n; ++i) {
        mftest::Bytes w;
        w.Rect(0, 0, kEmfSide, kEmfSide);
        for (int32_t v : {0, 0, 0, 0, 1, 1}) w.S32(v);  // destination x, y; source x, y, cx, cy
        w.U32(80);                                      // the BITMAPINFO follows the fixed part
        w.U32(40);
        w.U32(120);  // then the bits
        w.U32(4);
        w.U32(0);           // DIB_RGB_COLORS
        w.U32(0x00CC0020);  // SRCCOPY
        w.S32(kEmfSide).S32(kEmfSide);
        w.U32(40).S32(1).S32(1).U16(1).U16(24).Zeros(24);  // BITMAPINFOHEADER of 1 × 1, 24 bits
        w.U32(uint32_t(i) & 0xFFFFFF);
        emf.Record(EMR_STRETCHDIBITS, w);
    }
    return emf.Build();
}

// ---- WMF ----

// A placeable Windows metafile of kEmfSide × kEmfSide pixels (96 units to the inch).
mftest::WmfBuilder Wmf() {
    mftest::WmfBuilder wmf(kEmfSide, kEmfSide, 96);
    wmf.objects = 0;  // the player keeps its own table
    return wmf;
}

Bytes WmfLineTos(int64_t n) {
    auto wmf = Wmf();
    for (int64_t i = 0; i < n; ++i)
        wmf.Record(META_LINETO, {int16_t(i * 13 % kEmfSide), int16_t(i * 7 % kEmfSide)});
    return wmf.Build();
}

// A table kept nearly full, then create, select and delete: the freed slot is the lowest.
Bytes WmfObjectChurn(int64_t n) {
    auto wmf = Wmf();
    for (int i = 0; i < 60000; ++i) wmf.Record(META_CREATEBRUSHINDIRECT, {0, 0, 0, 0});
    for (int64_t i = 0; i < n; ++i) {
        const auto slot = int16_t(i * 7919 % 60000);
        wmf.Record(META_DELETEOBJECT, {slot});
        wmf.Record(META_CREATEBRUSHINDIRECT, {0, int16_t(i & 0xFFFF), 0, 0});
        wmf.Record(META_SELECTOBJECT, {slot});
    }
    return wmf.Build();
}

Bytes WmfSaveNesting(int64_t n) {
    auto wmf = Wmf();
    for (int64_t i = 0; i < n; ++i) {
        wmf.Record(META_SAVEDC, {});
        if (i % int64_t(metafile::kMaxSaveDepth) == int64_t(metafile::kMaxSaveDepth) - 1)
            wmf.Record(META_RESTOREDC, {1});
    }
    return wmf.Build();
}

// ---- The cases ----

std::vector<Case> Cases() {
    std::vector<Case> c;
    // BMP
    c.push_back({"BMP RLE8 bomb, largest picture at the measured limit (fresh memory)", 0, true, 0, 1,
                 [](int64_t) { return RleBomb(MaxPicturePixels() / 8192 * 8192); }, LoadBmp, true});
    c.push_back(
        {"BMP RLE8 bomb (64 MP limit), N = 16 MP", int64_t{16} << 20, false, k64MP, 2, RleBomb, LoadBmp});
    c.push_back({"BMP RLE8 bomb one row past the 64 MP limit", 0, true, k64MP, 0,
                 [](int64_t) { return RleBomb(k64MP + 8192); }, LoadBmp});
    c.push_back({"BMP RLE8 empty deltas on 64 x 64, N = 1M", 1 << 20, false, 0, 0,
                 [](int64_t n) {
                     Bytes data;
                     for (int64_t i = 0; i < n; ++i) data.insert(data.end(), {0, 2, 0, 0});
                     data.insert(data.end(), {0, 1});
                     return Bmp(64, 64, 8, kBiRle8, kGrays, data);
                 },
                 LoadBmp});
    c.push_back({"BMP RLE8 end-of-line records, 1 x N, N = 1M", 1 << 20, false, 0, 0,
                 [](int64_t n) {
                     Bytes data;
                     for (int64_t i = 0; i < n; ++i) data.insert(data.end(), {0, 0});
                     data.insert(data.end(), {0, 1});
                     return Bmp(1, int32_t(n), 8, kBiRle8, kGrays, data);
                 },
                 LoadBmp});
    c.push_back({"BMP 1-bit, 8192 wide, N = 2048 rows", 2048, false, k64MP, 2,
                 [](int64_t n) {
                     return Bmp(8192, int32_t(n), 1, kBiRgb, {0, 0xFFFFFF}, Bytes(size_t(1024 * n), 0x5A));
                 },
                 LoadBmp});
    c.push_back({"BMP 32-bit BITFIELDS 10-10-10, 2048 wide, N = 512 rows", 512, false, 0, 0,
                 [](int64_t n) {
                     Bytes px(size_t(2048 * 4 * n));
                     for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 31 >> 2);
                     return Bmp(2048, int32_t(n), 32, kBiBitfields, {0x3FF00000, 0x000FFC00, 0x000003FF}, px);
                 },
                 LoadBmp});
    c.push_back({"BMP 32-bit BITFIELDS 16-8-8, 2048 wide, N = 512 rows", 512, false, 0, 0,
                 [](int64_t n) {
                     Bytes px(size_t(2048 * 4 * n));
                     for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 31 >> 2);
                     return Bmp(2048, int32_t(n), 32, kBiBitfields, {0xFFFF0000, 0x0000FF00, 0x000000FF}, px);
                 },
                 LoadBmp});
    // ICO
    c.push_back(
        {"ICO N entries -> one late-failing 1024^2 image, N = 64", 64, false, 0, 0, IconSameImage, LoadIcon});
    c.push_back({"ICO N entries -> shifted late-failing 1024^2 images, N = 64", 64, false, 0, 0,
                 IconShiftedImages, LoadIcon});
    c.push_back({"ICO N entries -> one 1024^2 PNG with a bad IDAT CRC, N = 64", 64, false, 0, 0, IconSamePng,
                 LoadIcon});
    c.push_back({"ICO N entries -> PNG claiming 100000^2, N = 64", 64, false, 0, 0, IconHugePng, LoadIcon});
    c.push_back({"ICO 65535 entries claimed, none present", 0, true, 0, 0,
                 [](int64_t) { return Bytes{0, 0, 1, 0, 0xFF, 0xFF}; }, LoadIcon});
    // JPEG
    c.push_back({"JPEG progressive 1024^2, N = 100 scans", 100, false, 0, 0,
                 [](int64_t n) { return ProgressiveWithScans(1024, int(n)); }, LoadJpeg});
    c.push_back({"JPEG progressive 1024^2, N = 500 scans past the limit (to 2000)", 500, false, 0, 0,
                 [](int64_t n) { return ProgressiveWithScans(1024, int(n) + 1); }, LoadJpeg});
    c.push_back({"JPEG N empty COM/APP1 markers before the frame, N = 256K", 1 << 18, false, 0, 0,
                 ManyMarkers, LoadJpeg});
    c.push_back({"JPEG restart interval 65535, 1024 x N, N = 1024", 1024, false, 0, 0,
                 [](int64_t n) {
                     return EncodeJpeg(1024, int(n),
                                       [](jpeg_compress_struct& c) { c.restart_interval = 65535; });
                 },
                 LoadJpeg});
    c.push_back({"JPEG restart marker after every MCU, 1024 x N, N = 1024", 1024, false, 0, 0,
                 [](int64_t n) {
                     return EncodeJpeg(1024, int(n), [](jpeg_compress_struct& c) { c.restart_interval = 1; });
                 },
                 LoadJpeg});
    c.push_back({"JPEG 64 x 64 data, frame claims 2048 x N, N = 2048", 2048, false, 0, 0,
                 [](int64_t n) { return ClaimedSize(2048, int(n)); }, LoadJpeg});
    c.push_back({"JPEG frame claims 65500 x 65500 (dimension bomb)", 0, true, 0, 0,
                 [](int64_t) { return ClaimedSize(65500, 65500); }, LoadJpeg});
    // EMF
    c.push_back({"EMF N SetPixelV records, N = 256K", 1 << 18, false, 0, 0, EmfSetPixels, LoadMetafile});
    c.push_back({"EMF N LineTo records, N = 256K", 1 << 18, false, 0, 0,
                 [](int64_t n) { return EmfLineTos(n, 0); }, LoadMetafile});
    c.push_back({"EMF N dotted LineTo records, N = 256K", 1 << 18, false, 0, 0,
                 [](int64_t n) { return EmfLineTos(n, 2); }, LoadMetafile});  // PS_DOT
    c.push_back(
        {"EMF N create/select/delete brush, N = 128K", 1 << 17, false, 0, 0, EmfObjectChurn, LoadMetafile});
    c.push_back(
        {"EMF N SaveDC nested 1024 deep, N = 256K", 1 << 18, false, 0, 0, EmfSaveNesting, LoadMetafile});
    c.push_back({"EMF clip of N squares + N SaveDC/RestoreDC, N = 500", 500, false, 0, 1, EmfRestoreBigClip,
                 LoadMetafile});
    c.push_back({"EMF clip of N squares + N OffsetClipRgn, N = 500", 500, false, 0, 1, EmfOffsetBigClip,
                 LoadMetafile});
    c.push_back(
        {"EMF pen of N dashes + N LineTo, N = 4000", 4000, false, 0, 1, EmfLongDashPen, LoadMetafile});
    c.push_back(
        {"EMF PolyPolygon16 of N triangles, N = 256K", 1 << 18, false, 0, 1, EmfPolyPolygon, LoadMetafile});
    c.push_back({"EMF FillRgn of N squares, N = 16K", 1 << 14, false, 0, 0,
                 [](int64_t n) { return EmfRegionRecord(n, EMR_FILLRGN); }, LoadMetafile});
    c.push_back({"EMF FrameRgn of N squares, N = 1000", 1000, false, 0, 0,
                 [](int64_t n) { return EmfRegionRecord(n, EMR_FRAMERGN); }, LoadMetafile});
    c.push_back(
        {"EMF ExtSelectClipRgn of N squares, N = 3000", 3000, false, 0, 0, EmfClipRegion, LoadMetafile});
    c.push_back(
        {"EMF N StretchDIBits of 1x1 over 1000^2, N = 64", 64, false, 0, 0, EmfStretchTiny, LoadMetafile});
    // WMF
    c.push_back({"WMF N LineTo records, N = 256K", 1 << 18, false, 0, 0, WmfLineTos, LoadMetafile});
    c.push_back({"WMF 60000 objects + N delete/create/select, N = 64K", 1 << 16, false, 0, 0, WmfObjectChurn,
                 LoadMetafile});
    c.push_back(
        {"WMF N SaveDC nested 1024 deep, N = 256K", 1 << 18, false, 0, 0, WmfSaveNesting, LoadMetafile});
    return c;
}

// ---- Running and the summary ----

struct Measured {
    size_t bytes = 0;
    Result result;
    double seconds = 0;  // per load
};

std::map<std::string, std::vector<Measured>> measured;  // case name -> one entry per size

void Run(benchmark::State& state, const Case& c, int64_t n) {
    SetMaxPicturePixels(c.pixelLimit);
    static std::string madeFor;
    static Bytes input;
    const std::string key = c.name + "#" + std::to_string(n);
    if (madeFor != key) {
        input.clear();
        input.shrink_to_fit();
        input = c.make(n);
        madeFor = key;
    }
    Result result;
    if (!c.cold) c.load(input);
    for (auto _ : state) {
        result = c.load(input);
        benchmark::DoNotOptimize(result.pixels);
    }
    state.counters["bytes"] = double(input.size());
    state.counters["pixels"] = double(result.pixels);
    state.SetLabel(result.outcome);
    SetMaxPicturePixels(0);
    DropSparePixelMemory();
    auto& runs = measured[c.name];
    const size_t slot = c.single || n == c.n ? 0 : 1;
    if (runs.size() <= slot) runs.resize(slot + 1);
    runs[slot].bytes = input.size();
    runs[slot].result = result;
}

// Keeps the time per load of each run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions the mean stands for the case; the other aggregates
            // are not times of a load.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            const std::string name = run.run_name.function_name;
            const size_t hash = name.rfind('#');
            const std::string caseName = name.substr(0, hash);
            const size_t slot = name.substr(hash + 1) == "4N" ? 1 : 0;
            auto& entries = measured[caseName];
            if (entries.size() <= slot) entries.resize(slot + 1);
            entries[slot].seconds = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
        }
    }
};

void PrintSummary(const std::vector<Case>& cases) {
    std::printf("\n%-62s %4s %11s %11s %10s %9s %9s %6s  %s\n", "case", "size", "bytes", "pixels", "ms",
                "ns/byte", "ns/pixel", "4N/N", "outcome");
    for (const Case& c : cases) {
        const auto found = measured.find(c.name);
        if (found == measured.end()) continue;
        const auto& runs = found->second;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Measured& m = runs[i];
            if (m.bytes == 0) continue;
            char ratio[16] = "";
            if (i == 1 && runs[0].seconds > 0)
                std::snprintf(ratio, sizeof ratio, "%6.2f", m.seconds / runs[0].seconds);
            char perPixel[16] = "-";
            if (m.result.pixels > 0)
                std::snprintf(perPixel, sizeof perPixel, "%9.3f", m.seconds * 1e9 / double(m.result.pixels));
            std::printf("%-62s %4s %11zu %11lld %10.3f %9.3f %9s %6s  %s\n", i == 0 ? c.name.c_str() : "",
                        c.single ? ""
                        : i == 0 ? "N"
                                 : "4N",
                        m.bytes, static_cast<long long>(m.result.pixels), m.seconds * 1e3,
                        m.seconds * 1e9 / double(m.bytes), perPixel, ratio, m.result.outcome.c_str());
        }
    }
    std::printf(
        "\n4N/N: about 4 grows with the file; about 16 is quadratic; about 1 is cut off by a limit.\n");
    std::printf(
        "Metafile work budget: %llu units (records, points, path elements, %g painted pixels each).\n",
        static_cast<unsigned long long>(metafile::kMaxWork), metafile::kAreaPerUnit);

    // What the metafile limits allow at the rates measured above: the budget spent on painted
    // area alone (whole-picture stretches), and the record limit spent on LineTo records.
    auto perRecord = [&](const std::string& name, double records) {
        const auto found = measured.find(name);
        if (found == measured.end() || found->second.size() < 2 || found->second[1].seconds <= 0) return 0.0;
        return found->second[1].seconds / records;
    };
    const double stretch = perRecord("EMF N StretchDIBits of 1x1 over 1000^2, N = 64", 4 * 64);
    if (stretch > 0) {
        const double unitsPerStretch = 1 + double(kEmfSide) * kEmfSide / metafile::kAreaPerUnit;
        std::printf("  whole budget as painted area: %.1f s (%.3f ms per 1000 x 1000 stretch)\n",
                    stretch / unitsPerStretch * double(metafile::kMaxWork), stretch * 1e3);
    }
    const double lineTo = perRecord("EMF N LineTo records, N = 256K", 4 << 18);
    if (lineTo > 0)
        std::printf("  %llu LineTo records (the record limit): %.1f s (%.2f us each)\n",
                    static_cast<unsigned long long>(metafile::kMaxRecords),
                    lineTo * double(metafile::kMaxRecords), lineTo * 1e6);
    // Dotted one-pixel lines take the same pixels as solid ones, their gaps in the background
    // colour: they should cost no more.
    const double dotted = perRecord("EMF N dotted LineTo records, N = 256K", 4 << 18);
    if (lineTo > 0 && dotted > 0) std::printf("  dotted LineTo / solid LineTo: %.2f\n", dotted / lineTo);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);

    static const std::vector<Case> cases = Cases();
    for (const Case& c : cases) {
        for (int size = 0; size < (c.single ? 1 : 2); ++size) {
            const int64_t n = size == 0 ? c.n : 4 * c.n;
            const std::string name = c.name + (c.single ? "#N" : size == 0 ? "#N" : "#4N");
            auto* b =
                benchmark::RegisterBenchmark(name.c_str(), [&c, n](benchmark::State& s) { Run(s, c, n); });
            b->Unit(benchmark::kMillisecond);
            if (c.iterations > 0)
                b->Iterations(c.iterations);
            else
                b->MinTime(0.3);
        }
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(cases);
    benchmark::Shutdown();
    return 0;
}
