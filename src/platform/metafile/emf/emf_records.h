// The EMF record envelope and the handler table, shared by the handler families.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/formats/byte_reader.h"
#include "platform/metafile/metafile_info.h"
#include "platform/metafile/play_context.h"
#include "platform/metafile/record_fields.h"

namespace metafile {

// One record that passed the envelope's checks: its type and all its bytes (the 8-byte
// type-and-size head included, since offsets inside records count from the record's start).
struct EmfRecord {
    uint32_t type = 0;
    std::span<const uint8_t> bytes;

    // A reader over the record's parameters, after the head.
    ByteReader Params() const {
        ByteReader r(bytes);
        r.Seek(8);
        return r;
    }
    // The bytes [offset, offset + size) of the record; EReadError when they leave it.
    std::span<const uint8_t> Range(uint64_t offset, uint64_t size) const {
        if (offset > bytes.size() || size > bytes.size() - offset) throw EReadError();
        return bytes.subspan(size_t(offset), size_t(size));
    }
};

using EmfHandler = void (*)(const EmfRecord&, PlayContext&);

// Record types run 1 (EMR_HEADER) to 122 (EMR_CREATECOLORSPACEW).
inline constexpr uint32_t kEmfRecordTypes = 123;
using EmfHandlerTable = std::array<EmfHandler, kEmfRecordTypes>;

// Each family fills its entries; types without one are skipped.
void AddEmfStateHandlers(EmfHandlerTable& table);    // mapping, transforms, modes, saved states
void AddEmfObjectHandlers(EmfHandlerTable& table);   // pens, brushes, fonts, palettes
void AddEmfDrawingHandlers(EmfHandlerTable& table);  // lines, shapes, curves, pixels
void AddEmfClipHandlers(EmfHandlerTable& table);     // paths, clipping, regions
void AddEmfTextHandlers(EmfHandlerTable& table);
void AddEmfBitmapHandlers(EmfHandlerTable& table);  // blits, DIBs, gradients

bool PlayEnhanced(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                  const QRectF& target, const QRectF& outputBounds);

}  // namespace metafile
