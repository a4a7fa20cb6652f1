// EMF handlers: the path bracket, clipping and regions. [MS-EMF] 2.3.10 path bracket records,
// 2.3.2 clipping records and the region records of 2.3.5; EMR_INVERTRGN is a state record
// (2.3.11).
#include "platform/metafile/emf/emf_records.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    // Enumerators without a value count on from the one before, so the order is part of the
    // format: EMR_BEGINPATH is 59, which makes EMR_SELECTCLIPPATH 67 and EMR_ABORTPATH 68.
    // Inserting a name in the middle of a run would shift the types after it.
    EMR_OFFSETCLIPRGN = 26,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH,
    EMR_CLOSEFIGURE,
    EMR_FILLPATH,
    EMR_STROKEANDFILLPATH,
    EMR_STROKEPATH,
    EMR_FLATTENPATH,
    EMR_WIDENPATH,
    EMR_SELECTCLIPPATH,
    EMR_ABORTPATH,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN,
    EMR_INVERTRGN,
    EMR_PAINTRGN,
    EMR_EXTSELECTCLIPRGN,
};

// The path bracket is state of the device context, not of the handlers: this record and those up
// to EMR_ENDPATH or EMR_ABORTPATH work on the same c.dc.Path().
void BeginPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.Path().Begin();
}

void EndPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.Path().End();
}

void AbortPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.Path().Abort();
}

void CloseFigure(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.Path().CloseFigure();
}

void FillPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.FillPath();
}

void StrokePath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.StrokePath();
}

void StrokeAndFillPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.StrokeAndFillPath();
}

// The record's single parameter is the mode by which the path combines with the clip; it is handed
// on unchecked.
void SelectClipPath(const EmfRecord& rec, PlayContext& c) {
    c.dc.SelectClipPath(int(rec.Params().U32()));
}

// Curves are drawn as curves anyway.
void FlattenPath(const EmfRecord& /*rec*/, PlayContext& /*c*/) {}

void WidenPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.WidenPath();
}

void IntersectClipRect(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.IntersectClip(ReadRectL(r));
}

void ExcludeClipRect(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.ExcludeClip(ReadRectL(r));
}

void OffsetClipRgn(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.OffsetClip(ReadPointL(r));
}

// Region records carry their shape in device units.
QPainterPath DeviceRegion(const PlayContext& c, std::span<const uint8_t> data) {
    // Maps straight from device to output units, so the callers must pass the result to functions
    // that take output shapes and not transform it again.
    return c.dc.DeviceToOutput().map(ReadRegionData(ByteReader(data)));
}

// Serves four record types whose layouts grow by optional fields: bounds and region size in each,
// then a brush index for FILLRGN and FRAMERGN, then the stroke's width and height for FRAMERGN
// alone.
void FillRegion(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t size = r.U32();
    uint32_t brushIndex = 0;
    QSizeF stroke;
    if (rec.type == EMR_FILLRGN || rec.type == EMR_FRAMERGN) brushIndex = r.U32();
    if (rec.type == EMR_FRAMERGN) {
        const double w = r.S32(), h = r.S32();
        stroke = QSizeF(w, h);
    }
    // The region data starts where the reader stands now, so the optional fields above must have
    // been read first; skipping one would take its bytes for region data.
    const QPainterPath shape = DeviceRegion(c, rec.Range(r.Position(), size));
    // PAINTRGN keeps this selected brush; FILLRGN and FRAMERGN replace it by the one their index
    // names.
    LogBrush brush = c.dc.State().brush;
    if (rec.type == EMR_FILLRGN || rec.type == EMR_FRAMERGN) {
        const GdiObject* o = c.dc.Objects().Get(brushIndex);
        if (brushIndex & kStockObjectBit) {
            // A stock object that is no brush leaves the selected brush to paint.
            const GdiObject stock = MakeStockObject(brushIndex & ~kStockObjectBit);
            if (const auto* stockBrush = std::get_if<LogBrush>(&stock)) brush = *stockBrush;
        } else if (o && std::holds_alternative<LogBrush>(*o)) {
            brush = std::get<LogBrush>(*o);
        } else {
            // An empty slot or an object that is no brush draws nothing, unlike the stock case
            // above.
            return;
        }
    }
    switch (rec.type) {
        case EMR_FRAMERGN:
            c.dc.FrameOutputShape(shape, brush, stroke);
            break;
        case EMR_INVERTRGN:
            // NotDest works on the destination alone, so the white brush only fills the parameter.
            c.dc.FillOutputShape(shape, LogBrush{OutputBrush::Solid, Qt::white, 0, {}}, RasterOp::NotDest);
            break;
        default:
            c.dc.FillOutputShape(shape, brush, RasterOp::Copy);
    }
}

void ExtSelectClipRegion(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t size = r.U32();
    const int mode = int(r.U32());
    if (size == 0) {
        // With no data there is no shape to combine, and the empty optional is passed whatever the
        // mode.
        c.dc.SelectClip(std::nullopt, mode);  // RGN_COPY without data: no clip
        return;
    }
    c.dc.SelectClip(DeviceRegion(c, rec.Range(r.Position(), size)), mode);
}

}  // namespace

void AddEmfClipHandlers(EmfHandlerTable& t) {
    t[EMR_BEGINPATH] = BeginPath;
    t[EMR_ENDPATH] = EndPath;
    t[EMR_ABORTPATH] = AbortPath;
    t[EMR_CLOSEFIGURE] = CloseFigure;
    t[EMR_FILLPATH] = FillPath;
    t[EMR_STROKEPATH] = StrokePath;
    t[EMR_STROKEANDFILLPATH] = StrokeAndFillPath;
    t[EMR_SELECTCLIPPATH] = SelectClipPath;
    t[EMR_FLATTENPATH] = FlattenPath;
    t[EMR_WIDENPATH] = WidenPath;

    t[EMR_INTERSECTCLIPRECT] = IntersectClipRect;
    t[EMR_EXCLUDECLIPRECT] = ExcludeClipRect;
    t[EMR_OFFSETCLIPRGN] = OffsetClipRgn;
    t[EMR_EXTSELECTCLIPRGN] = ExtSelectClipRegion;
    // These four share one handler, which tells them apart by rec.type.
    t[EMR_FILLRGN] = FillRegion;
    t[EMR_FRAMERGN] = FillRegion;
    t[EMR_INVERTRGN] = FillRegion;
    t[EMR_PAINTRGN] = FillRegion;
}

}  // namespace metafile
