// EMF handlers: mapping and transforms, modes and colours, saved states, objects.
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/emf_records.h"

namespace metafile {
namespace {

// Record types of this family.
enum : uint32_t {
    EMR_HEADER = 1,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX,
    EMR_SETVIEWPORTEXTEX,
    EMR_SETVIEWPORTORGEX,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE,
    EMR_SETPOLYFILLMODE,
    EMR_SETROP2,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX,
    EMR_SAVEDC,
    EMR_RESTOREDC,
    EMR_SETWORLDTRANSFORM,
    EMR_MODIFYWORLDTRANSFORM,
    EMR_SELECTOBJECT,
    EMR_CREATEPEN,
    EMR_CREATEBRUSHINDIRECT,
    EMR_DELETEOBJECT,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE,
    EMR_SETPALETTEENTRIES,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT,
    EMR_EXTCREATEPEN,
    EMR_CREATECOLORSPACE = 99,
    EMR_CREATECOLORSPACEW = 122,
};

constexpr uint32_t kStockObject = 0x80000000;
// Dash entries of an extended pen: every stroke converts them and every saved state copies
// them; Windows refuses a pen with more, so no picture drawn there uses them.
constexpr uint32_t kMaxStyleEntries = 16;

double ReadFloat(ByteReader& r) {
    const float f = std::bit_cast<float>(r.U32());
    if (!std::isfinite(f)) throw EInvalidGraphic(kMetafileNotValid);
    return f;
}

QTransform ReadXForm(ByteReader& r) {
    const double m11 = ReadFloat(r), m12 = ReadFloat(r), m21 = ReadFloat(r), m22 = ReadFloat(r);
    const double dx = ReadFloat(r), dy = ReadFloat(r);
    return QTransform(m11, m12, m21, m22, dx, dy);
}

QSizeF ReadSizeL(ByteReader& r) {
    const double w = r.S32(), h = r.S32();
    return {w, h};
}

// Scales an extent by num/denom both ways; a zero denominator leaves it as it was.
void ScaleExtent(const EmfRecord& rec, QSizeF& extent) {
    ByteReader r = rec.Params();
    const int32_t xNum = r.S32(), xDen = r.S32(), yNum = r.S32(), yDen = r.S32();
    if (xDen == 0 || yDen == 0) return;
    extent = QSizeF(extent.width() * xNum / xDen, extent.height() * yNum / yDen);
}

void Store(EmfContext& c, uint32_t index, GdiObject object) {
    if (!c.dc.Objects().Put(index, std::move(object))) throw EInvalidGraphic(kMetafileNotValid);
}

// A one-bit DIB (its colour table holding colours) as a monochrome pattern: a bit of 0 takes
// the text colour and a bit of 1 the background colour, whatever colours the table holds
// (CreatePatternBrush). A null image for any other DIB.
QImage MonochromePattern(std::span<const uint8_t> info, std::span<const uint8_t> bits, QColor text,
                         QColor background) {
    if (info.size() < 16) return {};
    const uint32_t headerSize =
        uint32_t(info[0]) | uint32_t(info[1]) << 8 | uint32_t(info[2]) << 16 | uint32_t(info[3]) << 24;
    const bool core = headerSize == 12;
    const size_t bitCountAt = core ? 10 : 14, entry = core ? 3 : 4;
    if (headerSize < 12 || info[bitCountAt] != 1 || info[bitCountAt + 1] != 0) return {};
    if (headerSize > info.size() || info.size() - headerSize < 2 * entry) return {};
    // Black for 0 and white for 1 in place of the table, so the decoded pixels tell the bits.
    std::vector<uint8_t> plain(info.begin(), info.end());
    std::fill_n(plain.begin() + long(headerSize), entry, uint8_t(0));
    std::fill_n(plain.begin() + long(headerSize + entry), 3, uint8_t(0xFF));
    QImage image = DecodeDib(plain, bits).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = (row[x] & 0xFFFFFF) ? background.rgb() : text.rgb();
    }
    return image;
}

// A brush style and colour as CreateBrushIndirect and the extended pen's brush give them.
LogBrush MakeBrush(uint32_t style, QColor color, uint32_t hatch) {
    LogBrush b;
    b.color = color;
    switch (style) {
        case 1:
            b.kind = OutputBrush::Null;
            break;  // BS_NULL
        case 2:
            b.kind = OutputBrush::Hatched;
            b.hatch = int(hatch);
            break;
        default:
            b.kind = OutputBrush::Solid;
    }
    return b;
}

void SelectObject(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    if (index & kStockObject) {
        c.dc.SelectStock(index & ~kStockObject);
        return;
    }
    if (const GdiObject* o = c.dc.Objects().Get(index)) c.dc.SelectObject(*o);
}

void CreatePen(const EmfRecord& rec, EmfContext& c) {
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
void ExtCreatePen(const EmfRecord& rec, EmfContext& c) {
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
    // Dash entries go only with PS_USERSTYLE (7), at most 16 of them (ExtCreatePen). A pen
    // that breaks either rule is refused, not cut to its first entries or stripped of them:
    // Windows fails the same pen and leaves the slot empty, so selecting it keeps the pen in
    // use and the lines look as they do there.
    if (entries > kMaxStyleEntries || (entries > 0 && (pen.style & 0x0F) != 7)) {
        Store(c, index, std::monostate{});
        return;
    }
    for (uint32_t i = 0; i < entries; ++i) pen.userDashes.push_back(r.U32());
    if (brushStyle == 1) pen.style = (pen.style & ~0x0Fu) | 5;  // a null brush draws nothing
    if (brushStyle == 2) pen.hatch = int(hatch);                // BS_HATCHED
    // Pattern brushes (BS_PATTERN, BS_DIBPATTERN, BS_DIBPATTERNPT) paint the stroke with their
    // bitmap; one that cannot be read leaves the pen in its colour.
    if ((brushStyle == 3 || brushStyle == 5 || brushStyle == 6) && cbBmi > 0) {
        try {
            const bool indices = brushStyle != 3 && hatch == 1;  // DIB_PAL_COLORS
            // BS_PATTERN: a monochrome bitmap is drawn in the text and background colours.
            if (brushStyle == 3)
                pen.pattern = MonochromePattern(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits),
                                                c.dc.State().textColor, c.dc.State().bkColor);
            if (pen.pattern.isNull())
                pen.pattern = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), indices, false,
                                        c.dc.Palette());
            c.Spend(uint64_t(pen.pattern.width()) * uint64_t(pen.pattern.height()) / 64);
        } catch (const Exception&) {
        }
    }
    Store(c, index, pen);
}

void CreateBrush(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    const uint32_t style = r.U32();
    const QColor color = ReadColorRef(r);
    const uint32_t hatch = r.U32();
    Store(c, index, MakeBrush(style, color, hatch));
}

// Pattern brushes carry a DIB: CREATEMONOBRUSH a one-bit one drawn in the text and background
// colours, CREATEDIBPATTERNBRUSHPT any depth.
void CreatePatternBrush(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    const uint32_t usage = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    LogBrush b;
    b.kind = OutputBrush::Pattern;
    try {
        const QColor text = c.dc.State().textColor, background = c.dc.State().bkColor;
        if (rec.type == EMR_CREATEMONOBRUSH && usage == 0)
            b.pattern =
                MonochromePattern(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), text, background);
        if (b.pattern.isNull()) {
            b.pattern = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), usage == 1, false,
                                  c.dc.Palette());
            if (rec.type == EMR_CREATEMONOBRUSH) {
                // Not a one-bit bitmap with colours: its light pixels take the background colour,
                // its dark ones the text colour.
                QImage mono = b.pattern.convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < mono.height(); ++y) {
                    auto* row = reinterpret_cast<QRgb*>(mono.scanLine(y));
                    for (int x = 0; x < mono.width(); ++x)
                        row[x] = qGray(row[x]) >= 128 ? background.rgb() : text.rgb();
                }
                b.pattern = mono;
            }
        }
    } catch (const Exception&) {
        // A pattern we cannot read still takes its slot; it paints grey.
        b.kind = OutputBrush::Solid;
        b.color = Qt::gray;
    }
    if (b.kind == OutputBrush::Pattern && b.pattern.isNull()) b.kind = OutputBrush::Solid;
    Store(c, index, b);
}

void CreateFont(const EmfRecord& rec, EmfContext& c) {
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
void CreatePalette(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32();
    r.U16();
    const uint16_t count = r.U16();
    c.Spend(count);
    Store(c, index, LogPalette{std::make_shared<std::vector<QRgb>>(ReadPaletteEntries(r, count))});
}

// SETPALETTEENTRIES: slot, first entry, count, the entries; entries past the palette's end
// are left out, as the palette does not grow.
void SetPaletteEntries(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t index = r.U32(), first = r.U32(), count = r.U32();
    const std::vector<QRgb> colors = ReadPaletteEntries(r, count);
    c.Spend(count);
    const GdiObject* o = c.dc.Objects().Get(index);
    if (!o || !std::holds_alternative<LogPalette>(*o)) return;
    std::vector<QRgb>& target = *std::get<LogPalette>(*o).colors;
    for (uint32_t i = 0; i < count && uint64_t(first) + i < target.size(); ++i) target[first + i] = colors[i];
}

void SelectPalette(const EmfRecord& rec, EmfContext& c) {
    const uint32_t index = rec.Params().U32();
    if (index == (kStockObject | 15)) {  // DEFAULT_PALETTE
        c.dc.State().palette.reset();
        return;
    }
    const GdiObject* o = c.dc.Objects().Get(index);
    if (o && std::holds_alternative<LogPalette>(*o)) c.dc.State().palette = std::get<LogPalette>(*o).colors;
}

void SetWorldTransform(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    c.dc.State().world = ReadXForm(r);
}

void ModifyWorldTransform(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    const QTransform x = ReadXForm(r);
    QTransform& world = c.dc.State().world;
    switch (r.U32()) {
        case 1:
            world = QTransform();
            break;  // MWT_IDENTITY
        case 2:
            world = x * world;
            break;  // MWT_LEFTMULTIPLY: x applies first
        case 3:
            world = world * x;
            break;  // MWT_RIGHTMULTIPLY
        case 4:
            world = x;
            break;  // MWT_SET
        default:
            break;
    }
}

}  // namespace

void AddEmfStateHandlers(EmfHandlerTable& t) {
    t[EMR_HEADER] = [](const EmfRecord&, EmfContext&) {};
    t[EMR_EOF] = [](const EmfRecord&, EmfContext& c) { c.ended = true; };
    t[EMR_SETWINDOWEXTEX] = [](const EmfRecord& rec, EmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().windowExt = ReadSizeL(r);
    };
    t[EMR_SETWINDOWORGEX] = [](const EmfRecord& rec, EmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().windowOrg = ReadPointL(r);
    };
    t[EMR_SETVIEWPORTEXTEX] = [](const EmfRecord& rec, EmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().viewportExt = ReadSizeL(r);
    };
    t[EMR_SETVIEWPORTORGEX] = [](const EmfRecord& rec, EmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().viewportOrg = ReadPointL(r);
    };
    t[EMR_SCALEVIEWPORTEXTEX] = [](const EmfRecord& rec, EmfContext& c) {
        ScaleExtent(rec, c.dc.State().viewportExt);
    };
    t[EMR_SCALEWINDOWEXTEX] = [](const EmfRecord& rec, EmfContext& c) {
        ScaleExtent(rec, c.dc.State().windowExt);
    };
    t[EMR_SETMAPMODE] = [](const EmfRecord& rec, EmfContext& c) {
        const uint32_t mode = rec.Params().U32();
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) c.dc.State().mapMode = int(mode);
    };
    t[EMR_SETBKMODE] = [](const EmfRecord& rec, EmfContext& c) {
        c.dc.State().bkMode = int(rec.Params().U32());
    };
    t[EMR_SETPOLYFILLMODE] = [](const EmfRecord& rec, EmfContext& c) {
        c.dc.State().fillMode = int(rec.Params().U32());
    };
    t[EMR_SETROP2] = [](const EmfRecord& rec, EmfContext& c) { c.dc.State().rop2 = int(rec.Params().U32()); };
    t[EMR_SETTEXTALIGN] = [](const EmfRecord& rec, EmfContext& c) {
        c.dc.State().textAlign = rec.Params().U32();
    };
    t[EMR_SETTEXTCOLOR] = [](const EmfRecord& rec, EmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().textColor = ReadColorRef(r);
    };
    t[EMR_SETBKCOLOR] = [](const EmfRecord& rec, EmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().bkColor = ReadColorRef(r);
    };
    t[EMR_SETARCDIRECTION] = [](const EmfRecord& rec, EmfContext& c) {
        c.dc.State().clockwiseArcs = rec.Params().U32() == 2;  // AD_CLOCKWISE
    };
    t[EMR_SETMITERLIMIT] = [](const EmfRecord& rec, EmfContext& c) {
        const uint32_t v = rec.Params().U32();
        // Written as an integer by most producers and as a float by some.
        const double limit = v < 0x10000 ? double(v) : double(std::bit_cast<float>(v));
        if (std::isfinite(limit) && limit >= 1 && limit < 1e4) c.dc.State().miterLimit = limit;
    };
    t[EMR_SAVEDC] = [](const EmfRecord&, EmfContext& c) { c.dc.Save(); };
    t[EMR_RESTOREDC] = [](const EmfRecord& rec, EmfContext& c) { c.dc.Restore(rec.Params().S32()); };
    t[EMR_SETWORLDTRANSFORM] = SetWorldTransform;
    t[EMR_MODIFYWORLDTRANSFORM] = ModifyWorldTransform;
    t[EMR_SELECTOBJECT] = SelectObject;
    t[EMR_DELETEOBJECT] = [](const EmfRecord& rec, EmfContext& c) {
        c.dc.Objects().Delete(rec.Params().U32());
    };
    t[EMR_CREATEPEN] = CreatePen;
    t[EMR_EXTCREATEPEN] = ExtCreatePen;
    t[EMR_CREATEBRUSHINDIRECT] = CreateBrush;
    t[EMR_CREATEMONOBRUSH] = CreatePatternBrush;
    t[EMR_CREATEDIBPATTERNBRUSHPT] = CreatePatternBrush;
    t[EMR_EXTCREATEFONTINDIRECTW] = CreateFont;
    t[EMR_CREATEPALETTE] = CreatePalette;
    t[EMR_SETPALETTEENTRIES] = SetPaletteEntries;
    t[EMR_SELECTPALETTE] = SelectPalette;
    // Colour spaces only hold their slot.
    auto holdSlot = [](const EmfRecord& rec, EmfContext& c) { Store(c, rec.Params().U32(), OtherObject{}); };
    t[EMR_CREATECOLORSPACE] = holdSlot;
    t[EMR_CREATECOLORSPACEW] = holdSlot;
}

}  // namespace metafile
