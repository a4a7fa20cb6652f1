// EMF handlers: creating pens, brushes, fonts and palettes in the object table, selecting
// and deleting them, changing palettes. [MS-EMF] 2.3.7 object creation records and 2.3.8
// object manipulation records.
#include <QString>
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/emf/emf_records.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN,
    EMR_CREATEBRUSHINDIRECT,
    EMR_DELETEOBJECT,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE,
    EMR_SETPALETTEENTRIES,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT,
    EMR_EXTCREATEPEN,
    EMR_CREATECOLORSPACE = 99,
    EMR_CREATECOLORSPACEW = 122,
};

// Dash entries of an extended pen: every stroke converts them and every saved state copies
// them; Windows refuses a pen with more, so no picture drawn there uses them.
constexpr uint32_t kMaxStyleEntries = 16;

void Store(PlayContext& c, uint32_t index, GdiObject object) {
    if (!c.dc.Objects().Put(index, std::move(object))) throw EInvalidGraphic(kMetafileNotValid);
}

// A brush style and colour as CreateBrushIndirect and the extended pen's brush give them.
LogBrush MakeBrush(uint32_t style, QColor color, uint32_t hatch) {
    LogBrush b;
    b.color = color;
    switch (style) {
        case BS_NULL:
            b.kind = OutputBrush::Null;
            break;
        case BS_HATCHED:
            b.kind = OutputBrush::Hatched;
            b.hatch = int(hatch);
            break;
        default:
            b.kind = OutputBrush::Solid;
    }
    return b;
}

void SelectObject(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    if (index & kStockObjectBit) {
        c.dc.SelectStock(index & ~kStockObjectBit);
        return;
    }
    if (const GdiObject* o = c.dc.Objects().Get(index)) c.dc.SelectObject(*o);
}

void CreatePen(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    LogPen pen;
    pen.style = r.U32();
    pen.width = r.S32();  // the x of a POINTL; its y is unused
    r.S32();
    pen.color = ReadColorRef(r);
    if (pen.width < 0) pen.width = 0;
    Store(c, index, pen);
}

// EXTCREATEPEN: slot, the pattern bitmap of the pen's brush (info and bits as offset and
// size), then a LOGPENEX: style, width, brush style, colour, hatch (for a DIB pattern: its
// colour usage), dash entries.
void ExtCreatePen(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    LogPen pen;
    pen.extended = true;
    pen.style = r.U32();
    pen.width = r.U32();
    const uint32_t brushStyle = r.U32();
    pen.color = ReadColorRef(r);
    const uint32_t hatch = r.U32();
    const uint32_t entries = r.U32();
    if (entries > r.Remaining() / 4) throw EReadError();
    // Dash entries go only with PS_USERSTYLE, at most 16 of them (ExtCreatePen). A pen
    // that breaks either rule is refused, not cut to its first entries or stripped of them:
    // Windows fails the same pen and leaves the slot empty, so selecting it keeps the pen in
    // use and the lines look as they do there.
    if (entries > kMaxStyleEntries || (entries > 0 && (pen.style & PS_STYLE_MASK) != PS_USERSTYLE)) {
        Store(c, index, std::monostate{});
        return;
    }
    for (uint32_t i = 0; i < entries; ++i) pen.userDashes.push_back(r.U32());
    if (brushStyle == BS_NULL) pen.style = (pen.style & ~uint32_t(PS_STYLE_MASK)) | PS_NULL;  // draws nothing
    if (brushStyle == BS_HATCHED) pen.hatch = int(hatch);
    // Pattern brushes paint the stroke with their bitmap; one that cannot be read leaves the
    // pen in its colour.
    if ((brushStyle == BS_PATTERN || brushStyle == BS_DIBPATTERN || brushStyle == BS_DIBPATTERNPT) &&
        cbBmi > 0) {
        try {
            const bool indices = brushStyle != BS_PATTERN && hatch == 1;  // DIB_PAL_COLORS
            // BS_PATTERN: a monochrome bitmap is drawn in the text and background colours.
            if (brushStyle == BS_PATTERN)
                pen.pattern = DecodeMonochrome(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits),
                                               c.dc.State().modes.TextColor(), c.dc.State().modes.BkColor());
            if (pen.pattern.isNull())
                pen.pattern = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), indices, false,
                                        c.dc.Palette());
            c.dc.ChargeImage(pen.pattern.size());
        } catch (const Exception&) {
        }
    }
    Store(c, index, pen);
}

void CreateBrush(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    const uint32_t style = r.U32();
    const QColor color = ReadColorRef(r);
    const uint32_t hatch = r.U32();
    Store(c, index, MakeBrush(style, color, hatch));
}

// Pattern brushes carry a DIB: CREATEMONOBRUSH a one-bit one drawn in the text and background
// colours, CREATEDIBPATTERNBRUSHPT any depth.
void CreatePatternBrush(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    const uint32_t usage = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    LogBrush b;
    b.kind = OutputBrush::Pattern;
    try {
        const QColor text = c.dc.State().modes.TextColor(), background = c.dc.State().modes.BkColor();
        if (rec.type == EMR_CREATEMONOBRUSH && usage == 0)
            b.pattern =
                DecodeMonochrome(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), text, background);
        if (b.pattern.isNull()) {
            b.pattern = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), usage == 1, false,
                                  c.dc.Palette());
            // Not a one-bit bitmap with colours: its light pixels take the background colour,
            // its dark ones the text colour.
            if (rec.type == EMR_CREATEMONOBRUSH) b.pattern = InTwoColors(b.pattern, text, background);
        }
    } catch (const Exception&) {
        // A pattern we cannot read still takes its slot; it paints grey.
        b.kind = OutputBrush::Solid;
        b.color = Qt::gray;
    }
    if (b.kind == OutputBrush::Pattern && b.pattern.isNull()) b.kind = OutputBrush::Solid;
    Store(c, index, b);
}

void CreateFont(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    LogFont f;
    f.height = r.S32();
    f.width = r.S32();
    f.escapement = r.S32();
    r.S32();  // orientation
    f.weight = r.S32();
    f.italic = r.U8();
    f.underline = r.U8();
    f.strikeOut = r.U8();
    f.charSet = r.U8();
    r.Skip(4);  // precisions, quality, pitch and family
    // The face name: 32 UTF-16 units, ended by a zero when shorter.
    QString face;
    for (int i = 0; i < 32 && r.Remaining() >= 2; ++i) {
        const char16_t ch = r.U16();
        if (ch == 0) break;
        face.append(QChar(ch));
    }
    f.face = face;
    if (f.height == INT32_MIN) f.height = 0;
    Store(c, index, f);
}

// CREATEPALETTE: slot, then a LOGPALETTE (version 0x300, entry count, the entries).
void CreatePalette(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    r.U16();
    const uint16_t count = r.U16();
    c.Spend(count);
    Store(c, index, LogPalette{std::make_shared<std::vector<QRgb>>(ReadPaletteEntries(r, count))});
}

// SETPALETTEENTRIES: slot, first entry, count, the entries; entries past the palette's end
// are left out, as the palette does not grow.
void SetPaletteEntries(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32(), first = r.U32(), count = r.U32();
    const std::vector<QRgb> colors = ReadPaletteEntries(r, count);
    c.Spend(count);
    const GdiObject* o = c.dc.Objects().Get(index);
    if (!o || !std::holds_alternative<LogPalette>(*o)) return;
    std::vector<QRgb>& target = *std::get<LogPalette>(*o).colors;
    for (uint32_t i = 0; i < count && uint64_t(first) + i < target.size(); ++i) target[first + i] = colors[i];
}

void SelectPalette(const EmfRecord& rec, PlayContext& c) {
    const uint32_t index = rec.Params().U32();
    if (index == (kStockObjectBit | DEFAULT_PALETTE)) {
        c.dc.SelectPalette(nullptr);
        return;
    }
    const GdiObject* o = c.dc.Objects().Get(index);
    if (o && std::holds_alternative<LogPalette>(*o)) c.dc.SelectPalette(std::get<LogPalette>(*o).colors);
}

void DeleteObject(const EmfRecord& rec, PlayContext& c) {
    c.dc.Objects().Delete(rec.Params().U32());
}

// Colour spaces only hold their slot.
void CreateColorSpace(const EmfRecord& rec, PlayContext& c) {
    Store(c, rec.Params().U32(), OtherObject{});
}

}  // namespace

void AddEmfObjectHandlers(EmfHandlerTable& t) {
    t[EMR_SELECTOBJECT] = SelectObject;
    t[EMR_DELETEOBJECT] = DeleteObject;
    t[EMR_CREATEPEN] = CreatePen;
    t[EMR_EXTCREATEPEN] = ExtCreatePen;
    t[EMR_CREATEBRUSHINDIRECT] = CreateBrush;
    t[EMR_CREATEMONOBRUSH] = CreatePatternBrush;
    t[EMR_CREATEDIBPATTERNBRUSHPT] = CreatePatternBrush;
    t[EMR_EXTCREATEFONTINDIRECTW] = CreateFont;
    t[EMR_CREATEPALETTE] = CreatePalette;
    t[EMR_SETPALETTEENTRIES] = SetPaletteEntries;
    t[EMR_SELECTPALETTE] = SelectPalette;
    t[EMR_CREATECOLORSPACE] = CreateColorSpace;
    t[EMR_CREATECOLORSPACEW] = CreateColorSpace;
}

}  // namespace metafile
