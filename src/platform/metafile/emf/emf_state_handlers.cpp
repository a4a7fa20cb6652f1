// EMF handlers: mapping and transforms, modes and colours, saved states, the header and the
// end. [MS-EMF] 2.3.11 state records, 2.3.12 transform records and 2.3.4 control records.
#include <bit>
#include <cmath>

#include "platform/failures/failures.h"
#include "platform/metafile/emf/emf_records.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    // Entries without a value continue from the one before, so EMR_SETWINDOWORGEX is 10 and
    // EMR_RESTOREDC is 34; an explicit value restarts the count after a gap. Inserting a name in a
    // run shifts those after it. Each value must stay below kEmfRecordTypes, because it indexes
    // the handler table directly.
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
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT,
};

// [MS-EMF] 2.1.24 ModifyWorldTransformMode enumeration.
enum : uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY, MWT_RIGHTMULTIPLY, MWT_SET };
constexpr uint32_t AD_CLOCKWISE = 2;

// Reinterprets the next four bytes as an IEEE float, so 0x3F800000 gives 1.0. NaN and infinity
// throw here, before they can reach a matrix.
double ReadFloat(ByteReader& r) {
    const float f = std::bit_cast<float>(r.U32());
    if (!std::isfinite(f)) throw EInvalidGraphic(kMetafileNotValid);
    return f;
}

// The six values are read in separate declarators because those run left to right; as constructor
// arguments their order would be unspecified and coefficients could swap.
QTransform ReadXForm(ByteReader& r) {
    const double m11 = ReadFloat(r), m12 = ReadFloat(r), m21 = ReadFloat(r), m22 = ReadFloat(r);
    const double dx = ReadFloat(r), dy = ReadFloat(r);
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// Read as signed, so a negative extent, which flips an axis, keeps its sign.
QSizeF ReadSizeL(ByteReader& r) {
    const double w = r.S32(), h = r.S32();
    return {w, h};
}

// SCALE*EXTEX: x numerator, x denominator, y numerator, y denominator.
struct ExtentScale {
    double xNum, xDen, yNum, yDen;
};
// Named locals fix the read order here too. The values go on as doubles, with the ratio left to
// the mapping.
ExtentScale ReadExtentScale(const EmfRecord& rec) {
    ByteReader r = rec.Params();
    const double xNum = r.S32(), xDen = r.S32(), yNum = r.S32(), yDen = r.S32();
    return {xNum, xDen, yNum, yDen};
}

// The header was read before playing; as a record it changes nothing.
void Header(const EmfRecord& /*rec*/, PlayContext& /*c*/) {}

// Raises the flag that PlayEnhanced hands to PlayRecords together with the dispatching callback.
void Eof(const EmfRecord& /*rec*/, PlayContext& c) {
    c.ended = true;
}

void SetWindowExtEx(const EmfRecord& rec, PlayContext& c) {
    // ReadSizeL takes the reader by non-const reference, so it needs a named variable; a handler
    // reading a single U32 can use the temporary.
    ByteReader r = rec.Params();
    c.dc.Mapping().SetWindowExt(ReadSizeL(r));
}

void SetWindowOrgEx(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Mapping().SetWindowOrg(ReadPointL(r));
}

void SetViewportExtEx(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Mapping().SetViewportExt(ReadSizeL(r));
}

void SetViewportOrgEx(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Mapping().SetViewportOrg(ReadPointL(r));
}

void ScaleViewportExtEx(const EmfRecord& rec, PlayContext& c) {
    const ExtentScale k = ReadExtentScale(rec);
    c.dc.Mapping().ScaleViewportExt(k.xNum, k.xDen, k.yNum, k.yDen);
}

void ScaleWindowExtEx(const EmfRecord& rec, PlayContext& c) {
    const ExtentScale k = ReadExtentScale(rec);
    c.dc.Mapping().ScaleWindowExt(k.xNum, k.xDen, k.yNum, k.yDen);
}

void SetMapMode(const EmfRecord& rec, PlayContext& c) {
    c.dc.Mapping().SetMapMode(rec.Params().U32());
}

void SetBkMode(const EmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetBkMode(rec.Params().U32());
}

void SetPolyFillMode(const EmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetPolyFillMode(rec.Params().U32());
}

void SetRop2(const EmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetRop2(rec.Params().U32());
}

void SetTextAlign(const EmfRecord& rec, PlayContext& c) {
    c.dc.Modes().SetTextAlign(rec.Params().U32());
}

void SetTextColor(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Modes().SetTextColor(ReadColorRef(r));
}

void SetBkColor(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Modes().SetBkColor(ReadColorRef(r));
}

void SetArcDirection(const EmfRecord& rec, PlayContext& c) {
    // Any value other than 2 counts as counterclockwise.
    c.dc.Modes().SetArcDirection(rec.Params().U32() == AD_CLOCKWISE);
}

// Tells the two encodings apart by size: 10 stays 10.0, while 0x41200000 is taken as the float
// 10.0. Float patterns below 0x10000 are denormals under 1e-40, so no usable float limit is
// mistaken for an integer.
void SetMiterLimit(const EmfRecord& rec, PlayContext& c) {
    const uint32_t v = rec.Params().U32();
    // Written as an integer by most producers and as a float by some.
    c.dc.Modes().SetMiterLimit(v < 0x10000 ? double(v) : double(std::bit_cast<float>(v)));
}

void SaveDC(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.Save();
}

void RestoreDC(const EmfRecord& rec, PlayContext& c) {
    // Read as signed because GDI counts negative values back from the latest save, -1 being the
    // latest itself.
    c.dc.Restore(rec.Params().S32());
}

void SetWorldTransform(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Mapping().SetWorldTransform(ReadXForm(r));
}

// The matrix precedes the mode in the record, so it is read first, and a non-finite coefficient
// throws even when the mode is MWT_IDENTITY.
void ModifyWorldTransform(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QTransform x = ReadXForm(r);
    // A local copy: the device context changes only at the SetWorldTransform call below.
    QTransform world = c.dc.State().mapping.World();
    switch (r.U32()) {
        case MWT_IDENTITY:
            world = QTransform();
            break;
        case MWT_LEFTMULTIPLY:  // x applies first
            // QTransform products apply the left factor first. With x scaling by 2 and world
            // shifting by 10, a coordinate of 5 becomes 20 here and 30 under MWT_RIGHTMULTIPLY.
            world = x * world;
            break;
        case MWT_RIGHTMULTIPLY:
            world = world * x;
            break;
        case MWT_SET:
            world = x;
            break;
        default:
            // An unknown mode leaves the world transform as it was.
            return;
    }
    c.dc.Mapping().SetWorldTransform(world);
}

}  // namespace

// Types not assigned by any family stay null from BuildTable's value-initialised array, and
// PlayEnhanced tests for that before calling.
void AddEmfStateHandlers(EmfHandlerTable& t) {
    t[EMR_HEADER] = Header;
    t[EMR_EOF] = Eof;
    t[EMR_SETWINDOWEXTEX] = SetWindowExtEx;
    t[EMR_SETWINDOWORGEX] = SetWindowOrgEx;
    t[EMR_SETVIEWPORTEXTEX] = SetViewportExtEx;
    t[EMR_SETVIEWPORTORGEX] = SetViewportOrgEx;
    t[EMR_SCALEVIEWPORTEXTEX] = ScaleViewportExtEx;
    t[EMR_SCALEWINDOWEXTEX] = ScaleWindowExtEx;
    t[EMR_SETMAPMODE] = SetMapMode;
    t[EMR_SETBKMODE] = SetBkMode;
    t[EMR_SETPOLYFILLMODE] = SetPolyFillMode;
    t[EMR_SETROP2] = SetRop2;
    t[EMR_SETTEXTALIGN] = SetTextAlign;
    t[EMR_SETTEXTCOLOR] = SetTextColor;
    t[EMR_SETBKCOLOR] = SetBkColor;
    t[EMR_SETARCDIRECTION] = SetArcDirection;
    t[EMR_SETMITERLIMIT] = SetMiterLimit;
    t[EMR_SAVEDC] = SaveDC;
    t[EMR_RESTOREDC] = RestoreDC;
    t[EMR_SETWORLDTRANSFORM] = SetWorldTransform;
    t[EMR_MODIFYWORLDTRANSFORM] = ModifyWorldTransform;
}

}  // namespace metafile
