// A MetafileCanvas that remembers every call, so tests can say what the player drew.
#pragma once

#include <vector>

#include "platform/metafile/canvas/metafile_canvas.h"

namespace mftest {

// One flat record serves for all kinds of call: kind tells which fields were filled, and the
// others keep their defaults. Each override of RecordingCanvas goes through Add, which appends a
// record stamped with the current clip, then fills in its own arguments. Tests let the player draw
// and afterwards read calls in order, or a single kind through Of.
struct Call {
    enum Kind { Clip, Stroke, Fill, Text, Image, Pixel } kind = Clip;
    QPainterPath path;
    metafile::OutputPen pen;
    metafile::OutputBrush brush;
    metafile::TextRun text;
    QRectF source;
    QPolygonF target;
    QSize imageSize;
    QImage image;
    QColor color;
    // Stays Copy for Clip, Text and Pixel records, whose calls carry no operation.
    metafile::RasterOp op = metafile::RasterOp::Copy;
    std::optional<QPainterPath> clip;  // the clip in force when the call was made
};

class RecordingCanvas : public metafile::MetafileCanvas {
public:
    void SetClip(const std::optional<QPainterPath>& clip) override {
        // Kept for Add, which stamps it on the drawing calls that follow until the next SetClip.
        clip_ = clip;
        Add(Call::Clip).clip = clip;
    }
    void StrokePath(const QPainterPath& path, const metafile::OutputPen& pen,
                    metafile::RasterOp op) override {
        Add(Call::Stroke).path = path;
        calls.back().pen = pen;
        calls.back().op = op;
    }
    void FillPath(const QPainterPath& path, const metafile::OutputBrush& brush,
                  metafile::RasterOp op) override {
        Add(Call::Fill).path = path;
        calls.back().brush = brush;
        calls.back().op = op;
    }
    void DrawText(const metafile::TextRun& run) override { Add(Call::Text).text = run; }
    void DrawImage(const QImage& image, const QRectF& source, const QPolygonF& target,
                   metafile::RasterOp op) override {
        Call& c = Add(Call::Image);
        c.image = image;
        c.imageSize = image.size();
        c.source = source;
        c.target = target;
        c.op = op;
    }
    void SetPixel(QPointF at, QColor color) override {
        Call& c = Add(Call::Pixel);
        // The position is kept as a polygon of one point, so it is read as target[0].
        c.target = QPolygonF{at};
        c.color = color;
    }

    // Copies in call order, empty when there are none; the order relative to other kinds shows
    // only in calls.
    std::vector<Call> Of(Call::Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    std::vector<Call> calls;

private:
    // The reference holds only until the next Add, because growing the vector may move its
    // records.
    Call& Add(Call::Kind kind) {
        calls.emplace_back();
        calls.back().kind = kind;
        calls.back().clip = clip_;
        return calls.back();
    }
    // Empty before the first SetClip and after one given nullopt.
    std::optional<QPainterPath> clip_;
};

}  // namespace mftest
