// The device context's named limits on the work one file can cause, each with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace metafile {

// Saved states beyond this are refused; real producers nest a handful.
inline constexpr size_t kMaxSaveDepth = 1024;
// Points in one path bracket; each costs bytes of the file, this bounds what a path can hold
// when records repeat shapes that cost no points (ellipses, arcs, rectangles).
inline constexpr size_t kMaxPathElements = 1 << 22;
// A clip built by many rectangle operations grows with each; past this it is refused rather
// than making each further operation slower.
inline constexpr int kMaxClipElements = 1 << 16;
// Rectangles of a region that FrameRgn outlines; the outline's boolean work grows faster than
// the region, and real frames have a few rectangles. Larger regions are left unframed.
inline constexpr int kMaxFrameRegionRects = 1024;
// Work units (records, points, path elements, and painted area in blocks of kAreaPerUnit
// pixels) one file may cost; bounds the time a crafted file can take. Real pictures cost a
// few million at most.
inline constexpr uint64_t kMaxWork = 256'000'000;
inline constexpr double kAreaPerUnit = 64;
// Pixels of a decoded bitmap per work unit: decoding costs about what painting the same area does.
inline constexpr uint64_t kDecodedPixelsPerUnit = 64;
// Output pixels from the origin beyond which text is not drawn: a 1/64-pixel fixed-point
// position of text stays far inside 32 bits, and no picture places text millions of pixels out.
inline constexpr double kMaxTextReach = 1 << 22;

}  // namespace metafile
