/*
 * Keeps the drawing objects of a metafile in numbered slots, and builds the stock objects and
 * default palette. An empty slot holds std::monostate, which Get reports as null, so unused,
 * deleted and out-of-range numbers look alike to callers. Put stores at the caller's index; Add
 * takes one from the heap of freed slots or from nextFresh_. Put updates neither, so a table has
 * to be filled through one of the two: mixed, Add could overwrite what Put stored.
 */
#include "platform/metafile/gdi_objects.h"

#include "platform/failures/failures.h"

namespace metafile {

// ---- Object table ----

bool ObjectTable::Put(uint32_t index, GdiObject object) {
    if (index >= kMaxObjects) return false;
    // Slots skipped by the growth read as empty. Growing can move the slots, so a pointer from Get
    // may not outlive it.
    if (index >= slots_.size()) slots_.resize(size_t(index) + 1);
    slots_[index] = std::move(object);
    return true;
}

bool ObjectTable::Add(GdiObject object) {
    uint32_t index;
    // With slots 0 to 2 in use, Delete(2) and Delete(0) make the next calls take 0, 2 and then 3.
    if (!free_.empty()) {
        index = free_.top();
        free_.pop();
    } else {
        if (nextFresh_ >= kMaxObjects) return false;
        index = nextFresh_++;
    }
    if (index >= slots_.size()) slots_.resize(size_t(index) + 1);
    slots_[index] = std::move(object);
    return true;
}

const GdiObject* ObjectTable::Get(uint32_t index) const {
    if (index >= slots_.size() || std::holds_alternative<std::monostate>(slots_[index])) return nullptr;
    return &slots_[index];
}

void ObjectTable::Delete(uint32_t index) {
    if (!Get(index)) return;  // only an occupied slot becomes free, once
    slots_[index] = std::monostate{};
    // Put leaves nextFresh_ at 0, so a table filled by it queues nothing here.
    if (index < nextFresh_) free_.push(index);
}

// ---- Stock objects ----

GdiObject MakeStockObject(uint32_t number) {
    auto brush = [](OutputBrush::Kind kind, QColor c) { return LogBrush{kind, c, 0, {}}; };
    auto pen = [](uint32_t style, QColor c) {
        LogPen p;
        p.style = style;
        p.color = c;
        return p;
    };
    auto font = [](const char* face) {
        LogFont f;
        f.height = -12;
        f.face = face;
        return f;
    };
    switch (number) {
        case WHITE_BRUSH:
        case DC_BRUSH:
            return brush(OutputBrush::Solid, Qt::white);
        case LTGRAY_BRUSH:
            return brush(OutputBrush::Solid, QColor(192, 192, 192));
        case GRAY_BRUSH:
            return brush(OutputBrush::Solid, QColor(128, 128, 128));
        case DKGRAY_BRUSH:
            return brush(OutputBrush::Solid, QColor(64, 64, 64));
        case BLACK_BRUSH:
            return brush(OutputBrush::Solid, Qt::black);
        case NULL_BRUSH:
            return brush(OutputBrush::Null, Qt::black);
        case WHITE_PEN:
            return pen(PS_SOLID, Qt::white);
        case BLACK_PEN:
        case DC_PEN:
            return pen(PS_SOLID, Qt::black);
        case NULL_PEN:
            return pen(PS_NULL, Qt::black);
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            return font("Courier New");
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case DEFAULT_GUI_FONT:
            return font("Arial");
        case DEFAULT_PALETTE:
            return LogPalette{};
        default:
            // The numbering has a gap: 9, between NULL_PEN and OEM_FIXED_FONT, ends here.
            return std::monostate{};
    }
}

// ---- Palettes ----

std::span<const QRgb> DefaultPalette() {
    // The sixteen VGA colours and four more the system defines, in the order of the system
    // palette's static entries (ten at its start, ten at its end).
    static constexpr QRgb kDefault[20] = {
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080,
        0xFFC0C0C0, 0xFFC0DCC0, 0xFFA6CAF0, 0xFFFFFBF0, 0xFFA0A0A4, 0xFF808080, 0xFFFF0000,
        0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    return kDefault;
}

std::vector<QRgb> ReadPaletteEntries(ByteReader& r, uint32_t count) {
    // Checked before the allocation, so a false count cannot claim memory. Multiplying count by 4
    // instead could wrap: 0x40000000 would give 0.
    if (count > r.Remaining() / 4) throw EReadError();
    std::vector<QRgb> colors(count);
    for (QRgb& each : colors) {
        // Separate declarators fix the reading order, which arguments of one qRgb call would not.
        const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
        r.U8();
        each = qRgb(red, green, blue);
    }
    return colors;
}

}  // namespace metafile
