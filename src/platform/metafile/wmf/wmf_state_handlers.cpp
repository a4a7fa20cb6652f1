// WMF handlers: modes, colours, the window's mapping, saved states. [MS-WMF] 2.3.5 state
// records; META_EOF is a control record (2.3.2).
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {
namespace {

void SetWindowExt(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QPointF ext = ReadYX(r);
    c.dc.Mapping().SetWindowExt(QSizeF(ext.x(), ext.y()));
}

// SCALEWINDOWEXT: y denominator, y numerator, x denominator, x numerator; a zero denominator
// leaves the extent as it was.
void ScaleWindowExt(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const double yDen = r.S16(), yNum = r.S16(), xDen = r.S16(), xNum = r.S16();
    c.dc.Mapping().ScaleWindowExt(xNum, xDen, yNum, yDen);
}

void Eof(const WmfRecord& /*rec*/, PlayContext& c) {
    c.ended = true;
}

void SaveDC(const WmfRecord& /*rec*/, PlayContext& c) {
    c.dc.Save();
}

void RestoreDC(const WmfRecord& rec, PlayContext& c) {
    c.dc.Restore(rec.Params().S16());
}

void SetBkMode(const WmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetBkMode(rec.Params().U16());
}

void SetRop2(const WmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetRop2(rec.Params().U16());
}

void SetPolyFillMode(const WmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetPolyFillMode(rec.Params().U16());
}

void SetTextAlign(const WmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetTextAlign(rec.Params().U16());
}

void SetBkColor(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Modes().SetBkColor(ReadColorRef(r));
}

void SetTextColor(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Modes().SetTextColor(ReadColorRef(r));
}

void SetWindowOrg(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Mapping().SetWindowOrg(ReadYX(r));
}

void OffsetWindowOrg(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Mapping().SetWindowOrg(c.dc.State().mapping.WindowOrg() + ReadYX(r));
}

}  // namespace

void AddWmfStateHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_EOF, Eof);
    SetHandler(t, META_SAVEDC, SaveDC);
    SetHandler(t, META_RESTOREDC, RestoreDC);
    SetHandler(t, META_SETBKMODE, SetBkMode);
    SetHandler(t, META_SETROP2, SetRop2);
    SetHandler(t, META_SETPOLYFILLMODE, SetPolyFillMode);
    SetHandler(t, META_SETTEXTALIGN, SetTextAlign);
    SetHandler(t, META_SETBKCOLOR, SetBkColor);
    SetHandler(t, META_SETTEXTCOLOR, SetTextColor);
    // The window maps the file's logical units; the viewport is ours (the target), so the
    // viewport records and the mapping mode are left alone, as placeable files expect.
    SetHandler(t, META_SETWINDOWORG, SetWindowOrg);
    SetHandler(t, META_SETWINDOWEXT, SetWindowExt);
    SetHandler(t, META_OFFSETWINDOWORG, OffsetWindowOrg);
    SetHandler(t, META_SCALEWINDOWEXT, ScaleWindowExt);
}

}  // namespace metafile
