// Readers of the fields that records hold, shared by the EMF and WMF handlers. Every read goes
// through the ByteReader, so a field that leaves the record fails with EReadError.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <cstdint>

#include "platform/formats/byte_reader.h"

namespace metafile {

// COLORREF ([MS-WMF] 2.2.2.8): red, green, blue, then a byte that is ignored.
QColor ReadColorRef(ByteReader& r);
// `count` points of x, y in 32-bit (or 16-bit when `small`) coordinates; the count is checked
// against the bytes left before anything is reserved.
QPolygonF ReadPoints(ByteReader& r, uint64_t count, bool small);

// EMF: RECTL (left, top, right, bottom) and POINTL (x, y), 32 bits each.
QRectF ReadRectL(ByteReader& r);
QPointF ReadPointL(ByteReader& r);
// EMF: a RGNDATA block as a shape in device units.
QPainterPath ReadRegionData(ByteReader r);

// WMF stores its parameters last-first: a point as y, x and a rectangle as bottom, right, top,
// left, 16 bits each.
QPointF ReadYX(ByteReader& r);
QRectF ReadBox(ByteReader& r);

}  // namespace metafile
