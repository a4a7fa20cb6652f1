// The record envelope that both metafile formats share, and the one loop that plays either.
// Every record is checked before its handler runs (its size at least the head's, a multiple of
// the format's unit, inside the metafile); the next record's offset is computed first and the
// loop always continues there, so no handler can lose the loop's place.
#pragma once

#include <cstdint>
#include <new>
#include <span>

#include "platform/failures/failures.h"
#include "platform/formats/byte_reader.h"
#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/metafile_info.h"

namespace metafile {

enum class RecordFormat {
    Enhanced,  // type (32 bits), size in bytes (32 bits), a multiple of 4
    Windows,   // size in 16-bit words (32 bits), function (16 bits)
};

// Plays the records from `offset` to the end of `bytes`, or until `ended` turns true: each
// record costs one unit of the device context's work, and `handle(type, record)` receives its
// type and all its bytes. Returns false when a record breaks the envelope, the records
// exceed kMaxRecords, or a handler fails (what was drawn stays).
template <class Handle>
bool PlayRecords(std::span<const uint8_t> bytes, size_t offset, RecordFormat format, DeviceContext& dc,
                 const bool& ended, Handle&& handle) {
    const size_t head = format == RecordFormat::Enhanced ? 8 : 6;
    uint64_t records = 0;
    try {
        while (!ended && offset <= bytes.size() && bytes.size() - offset >= head) {
            ByteReader r(bytes);
            r.Seek(offset);
            uint32_t type = 0;
            uint64_t size = 0;
            if (format == RecordFormat::Enhanced) {
                type = r.U32();
                size = r.U32();
                if (size % 4) return false;
            } else {
                size = uint64_t(r.U32()) * 2;
                type = r.U16();
            }
            if (size < head || size > bytes.size() - offset) return false;
            if (++records > kMaxRecords) return false;
            dc.Spend(1);
            const size_t next = offset + size_t(size);
            handle(type, bytes.subspan(offset, size_t(size)));
            offset = next;
        }
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace metafile
