// Font matching for the metafile canvas: the font our installed fonts can draw for a metafile's
// font (Windows families to their metric look-alikes, sizes in pixels), the face and codes that
// text in the Symbol font is drawn with, and the whole-pixel advances the system lays text out by.
#pragma once

#include <QFont>
#include <QString>
#include <vector>

#include "platform/metafile/canvas/metafile_canvas.h"

namespace metafile {

// The font our fonts can draw for a metafile's font: common Windows family names resolve to
// their metric-compatible look-alikes; the size is in pixels.
QFont MakeFont(const OutputFont& wanted);

// Text in the Symbol font as drawn: its text and the family to draw it in.
struct SymbolRun {
    QString text;
    QString family;
};

// The run for `text` given in the Symbol font (its codes, as the file gives them).
SymbolRun AsSymbolFontRun(const QString& text);

// The advance of each character of a run laid out by its font, as the system lays it out: the
// glyph's hinted advance in whole pixels, with no kerning between glyphs. A surrogate pair's
// advance is on its first unit.
std::vector<double> WholePixelAdvances(const QString& text, const QFont& hinted);

}  // namespace metafile
