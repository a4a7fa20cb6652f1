// WMF handlers: TEXTOUT and EXTTEXTOUT, 8-bit text in the selected font's character set.
// [MS-WMF] 2.3.3 drawing records.
#include "platform/failures/failures.h"
#include "platform/metafile/text_encoding.h"
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {
namespace {

// TEXTOUT: the byte count, the string padded to a whole word, then y and x.
void TextOut(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const int16_t count = r.S16();
    if (count < 0) throw EInvalidGraphic(kMetafileNotValid);
    const auto raw = r.Bytes(size_t(count));
    if (count & 1) r.U8();
    const QPointF at = ReadYX(r);
    c.Spend(uint64_t(count));
    c.dc.Text(at, DecodeText(raw, c.dc.State().font.charSet), {}, 0, std::nullopt);
}

// EXTTEXTOUT: y, x, the byte count, options, the rectangle when ETO_OPAQUE or ETO_CLIPPED is
// set, the string padded to a whole word, then optionally one advance per byte.
void ExtTextOut(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QPointF at = ReadYX(r);
    const int16_t count = r.S16();
    const uint16_t options = r.U16();
    if (count < 0) throw EInvalidGraphic(kMetafileNotValid);
    std::optional<QRectF> rect;
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        const double l = r.S16(), tp = r.S16(), rr = r.S16(), b = r.S16();
        rect = QRectF(QPointF(l, tp), QPointF(rr, b));
    }
    const auto raw = r.Bytes(size_t(count));
    if ((count & 1) && r.Remaining() > 0) r.U8();
    std::vector<double> byteAdvances;
    // The advances are optional: present when the record still holds one per byte.
    if (r.Remaining() >= size_t(count) * 2) {
        for (int i = 0; i < count; ++i) byteAdvances.push_back(r.S16());
    }
    c.Spend(uint64_t(count));
    const DecodedText text = DecodeTextWithSpans(raw, c.dc.State().font.charSet);
    c.dc.Text(at, text.text, text.Advances(byteAdvances), options, rect);
}

}  // namespace

void AddWmfTextHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_TEXTOUT, TextOut);
    SetHandler(t, META_EXTTEXTOUT, ExtTextOut);
}

}  // namespace metafile
