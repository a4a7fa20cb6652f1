// WMF handlers: pens, brushes, fonts, regions and palettes; selecting and deleting them. Each
// new object takes the lowest free slot, so one that cannot be read still takes its slot and
// later indices stay right.
// [MS-WMF] 2.3.4 object records; META_SETPALENTRIES is a state record (2.3.5).
#include <memory>

#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/text_encoding.h"
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {
namespace {

void Add(PlayContext& c, GdiObject object) {
    if (!c.dc.Objects().Add(std::move(object))) throw EInvalidGraphic(kMetafileNotValid);
}

// CREATEPENINDIRECT: a LOGPEN16 of style, width as a point (its y unused) and colour.
void CreatePen(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    LogPen pen;
    pen.style = r.U16();
    pen.width = std::max<int16_t>(r.S16(), 0);
    r.S16();
    pen.color = ReadColorRef(r);
    Add(c, pen);
}

// CREATEBRUSHINDIRECT: a LOGBRUSH16 of style (BS_SOLID, BS_NULL, BS_HATCHED), colour and hatch.
void CreateBrush(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint16_t style = r.U16();
    LogBrush b;
    b.color = ReadColorRef(r);
    b.hatch = r.U16();
    b.kind = style == BS_NULL      ? OutputBrush::Null
             : style == BS_HATCHED ? OutputBrush::Hatched
                                   : OutputBrush::Solid;
    Add(c, b);
}

// CREATEFONTINDIRECT: a LOGFONT16 whose face name is 8-bit text of at most 32 bytes.
void CreateFont(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    LogFont f;
    f.height = r.S16();
    f.width = r.S16();
    f.escapement = r.S16();
    r.S16();  // orientation
    f.weight = r.S16();
    f.italic = r.U8();
    f.underline = r.U8();
    f.strikeOut = r.U8();
    f.charSet = r.U8();
    r.Skip(4);  // precisions, quality, pitch and family
    std::vector<uint8_t> name;
    while (r.Remaining() > 0 && name.size() < 32) {
        const uint8_t ch = r.U8();
        if (ch == 0) break;
        name.push_back(ch);
    }
    f.face = DecodeText(name, 0);
    Add(c, f);
}

// DIBCREATEPATTERNBRUSH: style, colour usage, a packed DIB. A pattern we cannot read paints grey.
void CreateDibPatternBrush(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    r.U16();
    const uint16_t usage = r.U16();
    const auto packed = r.Bytes(r.Remaining());
    LogBrush b{OutputBrush::Solid, Qt::gray, 0, {}};
    try {
        const bool indices = usage == 1;  // DIB_PAL_COLORS
        const size_t infoSize = DibInfoSize(packed, indices);
        b.pattern =
            DecodeDib(packed.first(infoSize), packed.subspan(infoSize), indices, false, c.dc.Palette());
        b.kind = OutputBrush::Pattern;
    } catch (const Exception&) {
    }
    Add(c, b);
}

// CREATEPALETTE: a palette object of start (0x300 here), count and entries.
void CreatePalette(const WmfRecord& rec, PlayContext& c) {
    LogPalette palette{std::make_shared<std::vector<QRgb>>()};
    try {
        ByteReader r = rec.Params();
        r.U16();
        const uint16_t count = r.U16();
        c.Spend(count);
        *palette.colors = ReadPaletteEntries(r, count);
    } catch (const EReadError&) {
    }
    Add(c, palette);
}

// SETPALENTRIES: a palette object whose start is the first entry to change, in the selected
// palette; entries past its end are left out.
void SetPaletteEntries(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint16_t first = r.U16(), count = r.U16();
    const std::vector<QRgb> colors = ReadPaletteEntries(r, count);
    c.Spend(count);
    if (!c.dc.State().palette) return;  // the default palette does not change
    std::vector<QRgb>& target = *c.dc.State().palette;
    for (size_t i = 0; i < colors.size() && first + i < target.size(); ++i) target[first + i] = colors[i];
}

// CREATEREGION: a header, then scans of (count, top, bottom, count/2 x-pairs, count).
void CreateRegion(const WmfRecord& rec, PlayContext& c) {
    Region region;
    try {
        ByteReader r = rec.Params();
        r.Skip(10);  // next in chain, object type, object count, region size
        const int16_t scans = r.S16();
        r.S16();  // largest scan
        const QRectF bounds = [&] {
            const double l = r.S16(), tp = r.S16(), rr = r.S16(), b = r.S16();
            return QRectF(QPointF(l, tp), QPointF(rr, b));
        }();
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        for (int s = 0; s < scans; ++s) {
            const uint16_t count = r.U16();
            const double top = r.S16(), bottom = r.S16();
            for (int k = 0; k + 1 < count; k += 2) {
                const double left = r.S16(), right = r.S16();
                shape.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
            }
            r.U16();
        }
        if (scans <= 0) shape.addRect(bounds.normalized());
        c.Spend(uint64_t(std::max<int16_t>(scans, 0)));
        region.shape = c.dc.LogicalToOutput().map(shape);
    } catch (const EReadError&) {
        // A damaged region is empty but keeps its slot.
    }
    Add(c, region);
}

// Old-style pattern brushes (a device-dependent bitmap) only hold their slot; they paint grey.
void CreatePatternBrush(const WmfRecord& /*rec*/, PlayContext& c) {
    Add(c, LogBrush{OutputBrush::Solid, Qt::gray, 0, {}});
}

void SelectPalette(const WmfRecord& rec, PlayContext& c) {
    const GdiObject* o = c.dc.Objects().Get(rec.Params().U16());
    if (o && std::holds_alternative<LogPalette>(*o)) c.dc.SelectPalette(std::get<LogPalette>(*o).colors);
}

void SelectObject(const WmfRecord& rec, PlayContext& c) {
    if (const GdiObject* o = c.dc.Objects().Get(rec.Params().U16())) c.dc.SelectObject(*o);
}

void DeleteObject(const WmfRecord& rec, PlayContext& c) {
    c.dc.Objects().Delete(rec.Params().U16());
}

void SelectClipRegion(const WmfRecord& rec, PlayContext& c) {
    const GdiObject* o = c.dc.Objects().Get(rec.Params().U16());
    if (o && std::holds_alternative<Region>(*o))
        c.dc.SelectClip(std::get<Region>(*o).shape, RGN_COPY);
    else
        c.dc.SelectClip(std::nullopt, RGN_COPY);
}

}  // namespace

void AddWmfObjectHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_CREATEPENINDIRECT, CreatePen);
    SetHandler(t, META_CREATEBRUSHINDIRECT, CreateBrush);
    SetHandler(t, META_CREATEFONTINDIRECT, CreateFont);
    SetHandler(t, META_DIBCREATEPATTERNBRUSH, CreateDibPatternBrush);
    SetHandler(t, META_CREATEPATTERNBRUSH, CreatePatternBrush);
    SetHandler(t, META_CREATEPALETTE, CreatePalette);
    SetHandler(t, META_SETPALENTRIES, SetPaletteEntries);
    SetHandler(t, META_SELECTPALETTE, SelectPalette);
    SetHandler(t, META_CREATEREGION, CreateRegion);
    SetHandler(t, META_SELECTOBJECT, SelectObject);
    SetHandler(t, META_DELETEOBJECT, DeleteObject);
    SetHandler(t, META_SELECTCLIPREGION, SelectClipRegion);
}

}  // namespace metafile
