// The graphics objects that both formats create and select: pens, brushes, fonts, regions
// and palettes as the records describe them, the table of slots they live in, the stock
// objects and the default palette.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <span>
#include <variant>
#include <vector>

#include "platform/formats/byte_reader.h"
#include "platform/metafile/canvas/metafile_canvas.h"

namespace metafile {

// Object slots: both formats count them in 16 bits.
inline constexpr size_t kMaxObjects = 65535;

// A pen's style: a line style, an end cap, a join and a type, one field each.
// [MS-EMF] 2.1.25 PenStyle enumeration; [MS-WMF] 2.1.1.23 holds its 16-bit subset.
enum PenStyle : uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_ROUND = 0x00000000,
    PS_ENDCAP_SQUARE = 0x00000100,
    PS_ENDCAP_FLAT = 0x00000200,
    PS_ENDCAP_MASK = 0x00000F00,
    PS_JOIN_ROUND = 0x00000000,
    PS_JOIN_BEVEL = 0x00001000,
    PS_JOIN_MITER = 0x00002000,
    PS_JOIN_MASK = 0x0000F000,
    PS_COSMETIC = 0x00000000,
    PS_GEOMETRIC = 0x00010000,
    PS_TYPE_MASK = 0x000F0000,
};

// [MS-WMF] 2.1.1.4 BrushStyle enumeration: the ones the records here tell apart.
enum BrushStyle : uint32_t {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HATCHED = 2,
    BS_PATTERN = 3,
    BS_DIBPATTERN = 5,
    BS_DIBPATTERNPT = 6,
};

// [MS-EMF] 2.1.17 HatchStyle enumeration. Past HS_DIAGCROSS the styles are solid colours.
enum HatchStyle {
    HS_HORIZONTAL = 0,
    HS_VERTICAL,
    HS_FDIAGONAL,
    HS_BDIAGONAL,
    HS_CROSS,
    HS_DIAGCROSS,
    HS_SOLIDCLR,
    HS_DITHEREDCLR,
    HS_SOLIDTEXTCLR,
    HS_DITHEREDTEXTCLR,
    HS_SOLIDBKCLR,
    HS_DITHEREDBKCLR
};

// [MS-EMF] 2.1.31 StockObject enumeration: the stock objects' numbers, without the high bit
// (0x80000000) that marks them in an EMF object index.
enum StockObject : uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH,
    GRAY_BRUSH,
    DKGRAY_BRUSH,
    BLACK_BRUSH,
    NULL_BRUSH,
    WHITE_PEN,
    BLACK_PEN,
    NULL_PEN,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT,
    ANSI_VAR_FONT,
    SYSTEM_FONT,
    DEVICE_DEFAULT_FONT,
    DEFAULT_PALETTE,
    SYSTEM_FIXED_FONT,
    DEFAULT_GUI_FONT,
    DC_BRUSH,
    DC_PEN,
};
inline constexpr uint32_t kStockObjectBit = 0x80000000;

// A pen: [MS-EMF] 2.2.19 LogPen and 2.2.20 LogPenEx, [MS-WMF] 2.2.1.4 Pen object.
struct LogPen {
    uint32_t style = PS_SOLID;  // PenStyle bits
    double width = 0;           // logical units; 0 is one pixel
    QColor color = Qt::black;
    bool extended = false;           // from an extended pen: caps and joins come from its bits
    std::vector<double> userDashes;  // PS_USERSTYLE, logical units
    QImage pattern;                  // an extended pen's pattern brush: the stroke is painted with it
    int hatch = -1;                  // an extended pen's hatched brush: its HS_* style
};

// A brush: [MS-EMF] 2.2.12 LogBrushEx, [MS-WMF] 2.2.1.1 Brush object.
struct LogBrush {
    OutputBrush::Kind kind = OutputBrush::Solid;
    QColor color = Qt::white;
    int hatch = 0;  // HS_* style
    QImage pattern;
};

// A font: [MS-EMF] 2.2.13 LogFont, [MS-WMF] 2.2.1.2 Font object.
struct LogFont {
    int32_t height = 0;  // logical; negative: character height, positive: cell height
    int32_t width = 0;
    int32_t escapement = 0;  // tenths of a degree
    int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charSet = 1;  // DEFAULT_CHARSET
    QString face;
};

// A region's shape in output pixels; palettes and other objects only hold a slot.
struct Region {
    QPainterPath shape;
};
// A logical palette ([MS-EMF] 2.2.17 LogPalette): shared, so that changing its entries
// reaches the state that selected it. No colours: the default palette.
struct LogPalette {
    std::shared_ptr<std::vector<QRgb>> colors;
};

// Reads `count` PALETTEENTRY records (red, green, blue, flags) of a palette record.
std::vector<QRgb> ReadPaletteEntries(ByteReader& r, uint32_t count);

// The colours that palette indices name when no logical palette is selected: the default
// palette of the 20 static colours.
std::span<const QRgb> DefaultPalette();

struct OtherObject {};

using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont, Region, LogPalette, OtherObject>;

// A stock object by its number (WHITE_BRUSH … DC_PEN); DEFAULT_PALETTE is a palette without
// colours. Nothing (std::monostate) for a number that names none.
GdiObject MakeStockObject(uint32_t number);

// The object table of both formats. EMF names its slots; WMF gives each new object the lowest
// free slot.
class ObjectTable {
public:
    // EMF: store at `index`; false (nothing stored) past the limit.
    bool Put(uint32_t index, GdiObject object);
    // WMF: store at the lowest free slot (a heap of freed slots keeps this logarithmic).
    bool Add(GdiObject object);
    const GdiObject* Get(uint32_t index) const;
    void Delete(uint32_t index);

private:
    std::vector<GdiObject> slots_;
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> free_;
    uint32_t nextFresh_ = 0;
};

}  // namespace metafile
