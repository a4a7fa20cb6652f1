#include "platform/metafile/metafile_reader.h"

#include <cstdlib>

#include "platform/failures/failures.h"
#include "platform/formats/byte_reader.h"
#include "platform/metafile/emf/emf_records.h"
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {
namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kEmfMinHeader = 88;  // the header's fields up to szlMillimeters
constexpr size_t kPlaceableHeader = 22;
constexpr size_t kWmfHeader = 18;

[[noreturn]] void Invalid() {
    throw EInvalidGraphic(kMetafileNotValid);
}

// Sizes round to the nearest pixel, halves away from zero: length × 96 / unitsPerInch.
// The products are 64-bit, so no 32-bit extent can overflow them.
int ToPixels(int64_t length, int64_t unitsPerInch) {
    const int64_t n = std::llabs(length) * 96;
    return int((2 * n + unitsPerInch) / (2 * unitsPerInch));
}

MetafileInfo ReadEnhanced(std::span<const uint8_t> bytes) {
    ByteReader r(bytes);
    MetafileInfo info;
    info.kind = MetafileKind::Enhanced;
    r.U32();  // type 1, checked by the caller
    const uint32_t headerSize = r.U32();
    const int32_t bl = r.S32(), bt = r.S32(), br = r.S32(), bb = r.S32();
    const int32_t fl = r.S32(), ft = r.S32(), fr = r.S32(), fb = r.S32();
    r.U32();  // signature
    r.U32();  // version
    const uint32_t length = r.U32();
    r.U32();  // records
    r.U16();  // handles
    r.U16();
    r.U32();  // description: characters, offset
    r.U32();
    r.U32();  // palette entries
    const int32_t devW = r.S32(), devH = r.S32(), mmW = r.S32(), mmH = r.S32();
    if (headerSize < kEmfMinHeader || headerSize % 4 || length < headerSize) Invalid();
    // The length covers every record; the file may not end before it.
    if (length > bytes.size()) throw EReadError();
    info.length = length;
    info.firstRecord = headerSize;
    // The system's player scales by the device's size in millimetres, rounded as they are: a
    // header with its second extension also gives the size in micrometres, which it leaves
    // aside, and so do we. Far from the origin the two differ by whole pixels.
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0)
        info.pixelsPerMm = QSizeF(double(devW) / mmW, double(devH) / mmH);
    // The frame is in hundredths of a millimetre: 2540 to the inch. Its right and bottom edges
    // are the picture's edges (the device box is not one pixel wider, as in the bounds).
    if (int64_t(fr) > fl && int64_t(fb) > ft) {
        info.width = ToPixels(int64_t(fr) - fl, 2540);
        info.height = ToPixels(int64_t(fb) - ft, 2540);
        info.deviceBox =
            QRectF(QPointF(fl * info.pixelsPerMm.width() / 100, ft * info.pixelsPerMm.height() / 100),
                   QPointF(fr * info.pixelsPerMm.width() / 100, fb * info.pixelsPerMm.height() / 100));
    } else {
        // The bounds are inclusive device pixels, taken as screen pixels.
        if (int64_t(br) < bl || int64_t(bb) < bt) Invalid();
        const int64_t w = int64_t(br) - bl + 1, h = int64_t(bb) - bt + 1;
        if (w > INT32_MAX || h > INT32_MAX) Invalid();
        info.width = int(w);
        info.height = int(h);
        info.deviceBox = QRectF(bl, bt, double(w), double(h));
    }
    return info;
}

MetafileInfo ReadPlaceable(std::span<const uint8_t> bytes) {
    if (bytes.size() < kPlaceableHeader + kWmfHeader) Invalid();
    ByteReader r(bytes);
    if (r.U32() != kPlaceableKey) Invalid();
    // The checksum is the XOR of the ten 16-bit words before it.
    ByteReader words(bytes.first(20));
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= words.U16();
    r.U16();  // handle
    const int16_t left = r.S16(), top = r.S16(), right = r.S16(), bottom = r.S16();
    const uint16_t inch = r.U16();
    r.U32();
    if (r.U16() != sum || inch == 0) Invalid();
    // The standard header that follows.
    const uint16_t type = r.U16(), headerWords = r.U16(), version = r.U16();
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) Invalid();
    r.U32();  // size in words
    MetafileInfo info;
    info.kind = MetafileKind::Placeable;
    r.U16();  // the number of objects: the player keeps its own table
    info.length = bytes.size();
    info.firstRecord = kPlaceableHeader + kWmfHeader;
    info.width = ToPixels(int64_t(right) - left, inch);
    info.height = ToPixels(int64_t(bottom) - top, inch);
    info.logicalBox = QRectF(QPointF(left, top), QPointF(right, bottom));
    return info;
}

}  // namespace

bool IsEnhancedMetafile(std::span<const uint8_t> bytes) {
    if (bytes.size() <= 100) return false;
    ByteReader r(bytes);
    if (r.U32() != 1) return false;
    r.Seek(40);
    return r.U32() == kEmfSignature;
}

MetafileInfo ReadMetafileHeader(std::span<const uint8_t> bytes) {
    return IsEnhancedMetafile(bytes) ? ReadEnhanced(bytes) : ReadPlaceable(bytes);
}

bool PlayMetafile(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                  const QRectF& target, const QRectF& outputBounds) {
    if (info.length > bytes.size()) return false;
    const auto data = bytes.first(info.length);
    if (info.kind == MetafileKind::Enhanced) return PlayEnhanced(data, info, canvas, target, outputBounds);
    return PlayPlaceable(data, info, canvas, target, outputBounds);
}

}  // namespace metafile
