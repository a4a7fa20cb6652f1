// Windows metafile records: their function numbers, the record as its handler sees it and the
// handler table. WMF records store their parameters last-first, so a rectangle reads bottom,
// right, top, left (record_fields.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/formats/byte_reader.h"
#include "platform/metafile/metafile_info.h"
#include "platform/metafile/play_context.h"
#include "platform/metafile/record_fields.h"

namespace metafile {

// The record functions the player knows ([MS-WMF] 2.1.1.1 RecordType enumeration). The high
// byte of each is the number of its parameter words without a bitmap or string; the low byte
// alone tells the records apart.
enum WmfFunction : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// One record that passed the envelope's checks: its function and all its bytes (the 6-byte
// size-and-function head included).
struct WmfRecord {
    uint16_t function = 0;
    std::span<const uint8_t> bytes;

    // A reader over the record's parameters, after the head.
    ByteReader Params() const {
        ByteReader r(bytes);
        r.Seek(6);
        return r;
    }
};

using WmfHandler = void (*)(const WmfRecord&, PlayContext&);
// Indexed by the function's low byte; the entry keeps the whole number, so that a record whose
// high byte is foreign is skipped, not misread.
struct WmfEntry {
    uint16_t function = 0;
    WmfHandler handler = nullptr;
};
using WmfHandlerTable = std::array<WmfEntry, 256>;

inline void SetHandler(WmfHandlerTable& table, WmfFunction function, WmfHandler handler) {
    table[function & 0xFF] = WmfEntry{function, handler};
}

// Each family fills its entries; functions without one are skipped.
void AddWmfStateHandlers(WmfHandlerTable& table);    // mapping, modes, colours, saved states
void AddWmfObjectHandlers(WmfHandlerTable& table);   // pens, brushes, fonts, regions, palettes
void AddWmfDrawingHandlers(WmfHandlerTable& table);  // shapes, clipping, regions painted
void AddWmfTextHandlers(WmfHandlerTable& table);
void AddWmfBitmapHandlers(WmfHandlerTable& table);  // blits and DIBs

bool PlayPlaceable(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                   const QRectF& target, const QRectF& outputBounds);

}  // namespace metafile
