// Metafiles built in code, record by record, with the file-format facts beside each field: the
// one writer of the tests and the worst-case benchmark. By default one logical unit is one
// output pixel: an EMF of 48 × 48 pixels has a frame of 1270 hundredths of a millimetre on a
// 960-pixel, 254-mm device.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mftest {

class Bytes {
public:
    Bytes& U8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& S16(int16_t v) { return U16(uint16_t(v)); }
    Bytes& S32(int32_t v) { return U32(uint32_t(v)); }
    Bytes& Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return S32(l).S32(t).S32(r).S32(b); }
    Bytes& Append(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& Zeros(size_t count) {
        data.resize(data.size() + count, 0);
        return *this;
    }
    Bytes& Pad4() {
        while (data.size() % 4) data.push_back(0);
        return *this;
    }
    void Put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    std::vector<uint8_t> data;
};

// EMF record numbers used by the tests and the worst-case benchmarks.
enum : uint32_t {
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_RECTANGLE = 43,
    EMR_LINETO = 54,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEPATH = 64,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
};

// WMF record functions used by the worst-case benchmarks.
enum : uint16_t {
    META_SAVEDC = 0x001E,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_LINETO = 0x0213,
    META_CREATEBRUSHINDIRECT = 0x02FC,
};

// EXTCREATEFONTINDIRECTW's parameters: slot, a LOGFONTW (height, width, escapement,
// orientation, weight, italic, underline, strike-out, charset, precisions, face).
inline Bytes FontRecord(uint32_t index, int32_t height, const char16_t* face, uint8_t charSet = 1) {
    Bytes b;
    b.U32(index).S32(height).S32(0).S32(0).S32(0).S32(400);
    b.U8(0).U8(0).U8(0).U8(charSet).U32(0);  // italic, underline, strike-out, charset; precisions
    for (int i = 0; i < 32; ++i) b.U16(i < int(std::char_traits<char16_t>::length(face)) ? face[i] : 0);
    return b;
}

// EXTTEXTOUTW: bounds, graphics mode, scales, then the EMRTEXT with its string and advances
// placed after it.
inline Bytes TextRecord(int32_t x, int32_t y, const std::u16string& text, const std::vector<int32_t>& dx) {
    const uint32_t offString = 76, offDx = offString + uint32_t((text.size() * 2 + 3) & ~size_t(3));
    Bytes b;
    b.Rect(0, 0, 0, 0).U32(2).U32(0).U32(0);
    b.S32(x).S32(y).U32(uint32_t(text.size())).U32(offString).U32(0).Rect(0, 0, 0, 0);
    b.U32(dx.empty() ? 0 : offDx);
    for (char16_t ch : text) b.U16(ch);
    b.Pad4();
    for (int32_t d : dx) b.S32(d);
    return b;
}

class EmfBuilder {
public:
    // A w × h pixel picture (w and h multiples of 24, so the frame is whole hundredths of mm).
    EmfBuilder(int width = 48, int height = 48) : width_(width), height_(height) {}

    EmfBuilder& Record(uint32_t type, const Bytes& params) {
        const size_t padding = (4 - params.data.size() % 4) % 4;
        records_.U32(type).U32(uint32_t(8 + params.data.size() + padding)).Append(params.data).Zeros(padding);
        ++count_;
        return *this;
    }
    EmfBuilder& Raw(const std::vector<uint8_t>& record) {
        records_.Append(record);
        ++count_;
        return *this;
    }
    EmfBuilder& Pen(uint32_t index, uint32_t style, int32_t width, uint32_t colorRef) {
        return Record(EMR_CREATEPEN, Bytes().U32(index).U32(style).S32(width).S32(0).U32(colorRef));
    }
    // EMR_EXTCREATEPEN: a pen of a solid brush, with no pattern bitmap and no dash entries.
    EmfBuilder& ExtPen(uint32_t index, uint32_t style, uint32_t width, uint32_t colorRef) {
        return Record(EMR_EXTCREATEPEN, Bytes()
                                            .U32(index)
                                            .U32(0)
                                            .U32(0)
                                            .U32(0)
                                            .U32(0)
                                            .U32(style)
                                            .U32(width)
                                            .U32(0)
                                            .U32(colorRef)
                                            .U32(0)
                                            .U32(0));
    }
    EmfBuilder& Brush(uint32_t index, uint32_t style, uint32_t colorRef, uint32_t hatch = 0) {
        return Record(EMR_CREATEBRUSHINDIRECT, Bytes().U32(index).U32(style).U32(colorRef).U32(hatch));
    }
    EmfBuilder& Select(uint32_t index) { return Record(EMR_SELECTOBJECT, Bytes().U32(index)); }
    EmfBuilder& MoveTo(int32_t x, int32_t y) { return Record(EMR_MOVETOEX, Bytes().S32(x).S32(y)); }
    EmfBuilder& LineTo(int32_t x, int32_t y) { return Record(EMR_LINETO, Bytes().S32(x).S32(y)); }
    EmfBuilder& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
        return Record(EMR_RECTANGLE, Bytes().Rect(l, t, r, b));
    }
    EmfBuilder& Polygon(std::initializer_list<std::pair<int32_t, int32_t>> points,
                        uint32_t type = EMR_POLYGON) {
        Bytes b;
        b.Rect(0, 0, 0, 0).U32(uint32_t(points.size()));
        for (auto [x, y] : points) b.S32(x).S32(y);
        return Record(type, b);
    }
    // A frame of `right` × `bottom` hundredths of mm instead of the pixel size.
    EmfBuilder& Frame(int32_t right, int32_t bottom) {
        frame_ = {right, bottom};
        return *this;
    }
    // The reference device: its size in pixels and in millimetres.
    EmfBuilder& Device(int32_t pixelsX, int32_t pixelsY, int32_t mmX, int32_t mmY) {
        device_ = {pixelsX, pixelsY, mmX, mmY};
        return *this;
    }

    std::vector<uint8_t> Build() const {
        Bytes file;
        const auto [fr, fb] = frame_.value_or(std::pair{width_ * 2540 / 96, height_ * 2540 / 96});
        file.U32(1).U32(88);                       // EMR_HEADER, its size
        file.Rect(0, 0, width_ - 1, height_ - 1);  // bounds, inclusive device pixels
        file.Rect(0, 0, fr, fb);                   // frame, 0.01 mm
        file.U32(0x464D4520).U32(0x10000);         // " EMF", version
        file.U32(0).U32(0);                        // length and record count, set below
        file.U16(16).U16(0);                       // handles, reserved
        file.U32(0).U32(0).U32(0);                 // no description, no palette
        for (int32_t v : device_) file.S32(v);     // device: pixels, then millimetres
        file.Append(records_.data);
        file.U32(14).U32(20).U32(0).U32(16).U32(20);  // EMR_EOF: no palette
        file.Put32(48, uint32_t(file.data.size()));
        file.Put32(52, uint32_t(count_ + 2));
        return file.data;
    }

private:
    int width_, height_;
    std::optional<std::pair<int32_t, int32_t>> frame_;
    std::array<int32_t, 4> device_ = {960, 960, 254, 254};
    // The records one after another in one buffer: a file of a million records is built without
    // a million small blocks left behind in the heap (the worst-case benchmark plays right after).
    Bytes records_;
    size_t count_ = 0;
};

// A placeable WMF: the 22-byte placeable header (key, bounding box, units per inch, checksum),
// the 18-byte standard header, the records (size in words, function, parameters last-first).
class WmfBuilder {
public:
    WmfBuilder(int16_t right = 48, int16_t bottom = 48, uint16_t inch = 96)
        : right_(right), bottom_(bottom), inch_(inch) {}

    WmfBuilder& Record(uint16_t function, std::initializer_list<int16_t> params) {
        records_.U32(uint32_t(3 + params.size())).U16(function);
        for (int16_t p : params) records_.S16(p);
        return *this;
    }
    WmfBuilder& RecordBytes(uint16_t function, const Bytes& params) {
        records_.U32(uint32_t(3 + (params.data.size() + 1) / 2)).U16(function).Append(params.data);
        if (params.data.size() % 2) records_.U8(0);
        return *this;
    }

    std::vector<uint8_t> Build(bool goodChecksum = true) const {
        Bytes file;
        file.U32(0x9AC6CDD7).U16(0);
        file.S16(0).S16(0).S16(right_).S16(bottom_).U16(inch_).U32(0);
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(file.data[i] | file.data[i + 1] << 8);
        file.U16(goodChecksum ? sum : uint16_t(sum ^ 1));
        const size_t words = 9 + records_.data.size() / 2 + 3;
        file.U16(1).U16(9).U16(0x0300).U32(uint32_t(words)).U16(objects).U32(0).U16(0);
        file.Append(records_.data);
        file.U32(3).U16(0);  // end of file
        return file.data;
    }

    uint16_t objects = 8;

private:
    int16_t right_, bottom_;
    uint16_t inch_;
    Bytes records_;  // one after another, as in EmfBuilder
};

}  // namespace mftest
