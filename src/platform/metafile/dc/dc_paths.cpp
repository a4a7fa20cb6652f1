// DeviceContext, paths: the bracket's records (path_bracket.h) and what is done with its path
// once the bracket is closed: filled with the brush, stroked with the pen, or made the clip.
#include "platform/metafile/dc/device_context.h"

namespace metafile {

void DeviceContext::WidenPath() {
    path_.Widen(Pen());
}

// Filling, stroking and clipping take a path whose bracket is closed: while it is open the
// system's player refuses them and the path stays as it is, to be ended and used later.
void DeviceContext::FillPath() {
    if (path_.IsOpen()) return;
    FillOutput(path_.TakeFill(FillRule()), state_.brush, Rop2());
}

void DeviceContext::StrokePath() {
    if (path_.IsOpen()) return;
    StrokeOutput(path_.TakeStroke());
}

void DeviceContext::StrokeAndFillPath() {
    if (path_.IsOpen()) return;
    const QPainterPath path = path_.TakeFill(FillRule());
    FillOutput(path, state_.brush, Rop2());
    StrokeOutput(path);
}

void DeviceContext::SelectClipPath(int mode) {
    if (path_.IsOpen()) return;
    CombineClip(path_.TakeFill(FillRule()), mode);
}

}  // namespace metafile
