// ClipRegion: the clip of one drawing state, in output pixels. It owns its shape, the moves of
// that shape not made yet (a clip moved back and forth without drawing costs nothing), and the
// generation that names the shape, so that a restored state whose clip the canvas already holds
// is known without comparing shapes. Generations are handed out by a ClipGenerations counter
// shared by all the saved states of one device context.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <cstdint>
#include <optional>
#include <utility>

namespace metafile {

class ClipGenerations {
public:
    uint64_t Next() { return ++last_; }

private:
    uint64_t last_ = 0;
};

class ClipRegion {
public:
    bool IsSet() const { return shape_.has_value(); }
    // 0 for no clip; a fresh number for every new shape and every move.
    uint64_t Generation() const { return generation_; }
    // Elements of the shape as it is stored (moves do not add any).
    int ElementCount() const { return shape_ ? shape_->elementCount() : 0; }

    // The shape moved by its pending moves; none for no clip.
    std::optional<QPainterPath> Shape() const {
        if (!shape_ || shift_.isNull()) return shape_;
        return shape_->translated(shift_);
    }

    // Takes `shape` as the new clip (none removes it).
    void Set(std::optional<QPainterPath> shape, ClipGenerations& generations) {
        shape_ = std::move(shape);
        shift_ = QPointF();
        generation_ = shape_ ? generations.Next() : 0;
    }

    // Notes a move by `offset` output pixels; it is made when the shape is next needed.
    void Offset(QPointF offset, ClipGenerations& generations) {
        if (!shape_) return;
        shift_ += offset;
        generation_ = generations.Next();
    }

    // Makes the pending moves, keeping the generation, and returns the shape.
    const std::optional<QPainterPath>& Settled() {
        shape_ = Shape();
        shift_ = QPointF();
        return shape_;
    }

private:
    std::optional<QPainterPath> shape_;
    QPointF shift_;
    uint64_t generation_ = 0;
};

// Narrows the device context's clip for one drawing and gives it back afterwards, generation
// included, so the canvas knows the old clip again without comparing shapes.
class ScopedClip {
public:
    explicit ScopedClip(ClipRegion& clip) : clip_(clip), saved_(clip) {}
    ~ScopedClip() { clip_ = std::move(saved_); }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    ClipRegion& clip_;
    ClipRegion saved_;
};

}  // namespace metafile
