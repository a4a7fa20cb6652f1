// EMF handlers: text (ExtTextOut and PolyTextOut, wide and 8-bit, and SmallTextOut).
// [MS-EMF] 2.3.5 drawing records.
#include "platform/failures/failures.h"
#include "platform/metafile/emf/emf_records.h"
#include "platform/metafile/text_encoding.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
    EMR_SMALLTEXTOUT = 108
};

constexpr uint32_t ETO_NO_RECT = 0x100;
constexpr uint32_t ETO_SMALL_CHARS = 0x200;
// Characters in one text record: each costs two bytes of it, so a record can never hold more
// than this many anyway; the limit keeps the layout work of one call bounded.
constexpr uint32_t kMaxTextChars = 1 << 16;

// One EMRTEXT at the reader's position: reference point, count, string offset, options, the
// rectangle (absent when ETO_NO_RECT is set), advances offset. Offsets count from the record.
void TextOut(const EmfRecord& rec, PlayContext& c, ByteReader& r, bool wide) {
    const QPointF reference = ReadPointL(r);
    const uint32_t chars = r.U32();
    const uint32_t offString = r.U32();
    const uint32_t options = r.U32();
    std::optional<QRectF> rect;
    if (!(options & ETO_NO_RECT)) rect = ReadRectL(r);
    const uint32_t offDx = r.U32();
    if (chars > kMaxTextChars) throw EInvalidGraphic(kMetafileNotValid);
    c.Spend(chars);
    const auto raw = rec.Range(offString, uint64_t(chars) * (wide ? 2 : 1));
    DecodedText text;
    if (wide) {
        ByteReader s(raw);
        text.text.reserve(qsizetype(chars));
        for (uint32_t i = 0; i < chars; ++i) text.text.append(QChar(char16_t(s.U16())));
    } else {
        text = DecodeTextWithSpans(raw, c.dc.State().font.charSet);
    }
    // Advances: one per character, or an x and y pair with ETO_PDY. Some producers write none
    // (offset 0); the text then takes its font's own advances.
    std::vector<double> advances;
    const uint64_t per = (options & ETO_PDY) ? 8 : 4;
    if (offDx >= 8 && chars > 0 && offDx <= rec.bytes.size() &&
        uint64_t(chars) * per <= rec.bytes.size() - offDx) {
        ByteReader d(rec.Range(offDx, uint64_t(chars) * per));
        advances.reserve(chars);
        for (uint32_t i = 0; i < chars; ++i) {
            advances.push_back(d.S32());
            if (per == 8) d.S32();
        }
    }
    // Wide text: surrogate pairs count as two characters with one advance each; the text keeps
    // both. 8-bit text: one advance per byte, a double-byte character taking both of its own.
    if (!wide) advances = text.Advances(advances);
    c.dc.Text(reference, text.text, advances, options, rect);
}

void ExtTextOut(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);  // bounds
    r.U32();       // graphics mode
    r.Skip(8);     // scales, used only in the compatible graphics mode by printers
    TextOut(rec, c, r, rec.type == EMR_EXTTEXTOUTW);
}

void PolyTextOut(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    r.U32();
    r.Skip(8);
    const uint32_t strings = r.U32();
    if (strings > r.Remaining() / 40) throw EReadError();  // each EMRTEXT takes 40 bytes
    for (uint32_t i = 0; i < strings; ++i) TextOut(rec, c, r, rec.type == EMR_POLYTEXTOUTW);
}

// SMALLTEXTOUT: x, y, count, options, graphics mode, two scales, the clip rectangle unless
// ETO_NO_RECT, then the characters: 8-bit with ETO_SMALL_CHARS, else UTF-16. No advances.
void SmallTextOut(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QPointF reference = ReadPointL(r);
    const uint32_t chars = r.U32();
    const uint32_t options = r.U32();
    r.U32();
    r.Skip(8);
    std::optional<QRectF> rect;
    if (!(options & ETO_NO_RECT)) rect = ReadRectL(r);
    if (chars > kMaxTextChars) throw EInvalidGraphic(kMetafileNotValid);
    c.Spend(chars);
    QString text;
    if (options & ETO_SMALL_CHARS) {
        text = DecodeText(r.Bytes(chars), c.dc.State().font.charSet);
    } else {
        const auto raw = r.Bytes(size_t(chars) * 2);
        ByteReader s(raw);
        for (uint32_t i = 0; i < chars; ++i) text.append(QChar(char16_t(s.U16())));
    }
    c.dc.Text(reference, text, {}, options, rect);
}

}  // namespace

void AddEmfTextHandlers(EmfHandlerTable& t) {
    t[EMR_EXTTEXTOUTA] = ExtTextOut;
    t[EMR_EXTTEXTOUTW] = ExtTextOut;
    t[EMR_POLYTEXTOUTA] = PolyTextOut;
    t[EMR_POLYTEXTOUTW] = PolyTextOut;
    t[EMR_SMALLTEXTOUT] = SmallTextOut;
}

}  // namespace metafile
