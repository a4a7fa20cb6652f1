// WMF handlers: modes, colours, the window's mapping, saved states.
#include "platform/metafile/wmf_records.h"

namespace metafile {
namespace {

void SetWindowExt(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const QPointF ext = ReadYX(r);
    c.dc.State().windowExt = QSizeF(ext.x(), ext.y());
}

// SCALEWINDOWEXT: y denominator, y numerator, x denominator, x numerator; a zero denominator
// leaves the extent as it was.
void ScaleWindowExt(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const int16_t yDen = r.S16(), yNum = r.S16(), xDen = r.S16(), xNum = r.S16();
    if (xDen == 0 || yDen == 0) return;
    QSizeF& e = c.dc.State().windowExt;
    e = QSizeF(e.width() * xNum / xDen, e.height() * yNum / yDen);
}

}  // namespace

void AddWmfStateHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_EOF, [](const WmfRecord&, WmfContext& c) { c.ended = true; });
    SetHandler(t, META_SAVEDC, [](const WmfRecord&, WmfContext& c) { c.dc.Save(); });
    SetHandler(t, META_RESTOREDC,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.Restore(rec.Params().S16()); });
    SetHandler(t, META_SETBKMODE,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.State().bkMode = rec.Params().U16(); });
    SetHandler(t, META_SETROP2,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.State().rop2 = rec.Params().U16(); });
    SetHandler(t, META_SETPOLYFILLMODE,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.State().fillMode = rec.Params().U16(); });
    SetHandler(t, META_SETTEXTALIGN,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.State().textAlign = rec.Params().U16(); });
    SetHandler(t, META_SETBKCOLOR, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().bkColor = ReadWmfColor(r);
    });
    SetHandler(t, META_SETTEXTCOLOR, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().textColor = ReadWmfColor(r);
    });
    // The window maps the file's logical units; the viewport is ours (the target), so the
    // viewport records and the mapping mode are left alone, as placeable files expect.
    SetHandler(t, META_SETWINDOWORG, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().windowOrg = ReadYX(r);
    });
    SetHandler(t, META_SETWINDOWEXT, SetWindowExt);
    SetHandler(t, META_OFFSETWINDOWORG, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().windowOrg += ReadYX(r);
    });
    SetHandler(t, META_SCALEWINDOWEXT, ScaleWindowExt);
}

}  // namespace metafile
