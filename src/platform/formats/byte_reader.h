// ByteReader: the one way the file readers touch a file's bytes. Every read is bounds-checked
// against the data and fails with EReadError ("Stream read error") past the end; values are
// assembled byte by byte, so alignment and host byte order never matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/failures/failures.h"

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t Size() const { return data_.size(); }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool Has(size_t count) const { return count <= Remaining(); }

    void Seek(size_t position) {
        if (position > data_.size()) throw EReadError();
        pos_ = position;
    }
    void Skip(size_t count) {
        Need(count);
        pos_ += count;
    }

    uint8_t U8() {
        Need(1);
        return data_[pos_++];
    }
    uint16_t U16() {
        Need(2);
        const uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        const uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
                           uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    int16_t S16() { return int16_t(U16()); }
    int32_t S32() { return int32_t(U32()); }

    // The next `count` bytes, consumed.
    std::span<const uint8_t> Bytes(size_t count) {
        Need(count);
        auto out = data_.subspan(pos_, count);
        pos_ += count;
        return out;
    }
    // A reader over the next `count` bytes, consumed from this one.
    ByteReader Sub(size_t count) { return ByteReader(Bytes(count)); }

private:
    void Need(size_t count) const {
        if (count > Remaining()) throw EReadError();
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};
