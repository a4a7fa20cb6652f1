#include "platform/metafile/canvas/font_matching.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/metafile/saturating_cast.h"
#include "platform/metafile/text_encoding.h"

namespace metafile {
namespace {

// Windows' families and the installed families with the same metrics (or, for the ones
// without such a twin, a close sans-serif), so that text takes the room its file measured.
void InstallSubstitutes() {
    static const bool installed = [] {
        const struct {
            const char* from;
            const char* to;
        } kPairs[] = {
            {"Arial", "Liberation Sans"},
            {"Helvetica", "Liberation Sans"},
            {"Arial Narrow", "Liberation Sans Narrow"},
            {"MS Sans Serif", "Liberation Sans"},
            {"Microsoft Sans Serif", "Liberation Sans"},
            {"System", "Liberation Sans"},
            {"Times New Roman", "Liberation Serif"},
            {"Times", "Liberation Serif"},
            {"MS Serif", "Liberation Serif"},
            {"Courier New", "Liberation Mono"},
            {"Courier", "Liberation Mono"},
            {"Fixedsys", "Liberation Mono"},
            {"Consolas", "DejaVu Sans Mono"},
            {"Lucida Console", "DejaVu Sans Mono"},
            {"Calibri", "Carlito"},
            {"Cambria", "Caladea"},
            {"Tahoma", "DejaVu Sans"},
            {"Verdana", "DejaVu Sans"},
            {"Segoe UI", "DejaVu Sans"},
            {"sans-serif", "Liberation Sans"},
            {"serif", "Liberation Serif"},
            {"monospace", "Liberation Mono"},
        };
        for (const auto& p : kPairs) QFont::insertSubstitution(p.from, p.to);
        return true;
    }();
    (void)installed;
}

// A font size in whole pixels, held to sizes our fonts can draw.
int PixelSize(double pixels) {
    return std::clamp(SaturatingCast<int>(std::round(pixels)), 1, 10000);
}

}  // namespace

QFont MakeFont(const OutputFont& wanted) {
    InstallSubstitutes();
    QFont font(wanted.family.isEmpty() ? QStringLiteral("Liberation Sans") : wanted.family);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferOutline));
    font.setHintingPreference(QFont::PreferNoHinting);
    const double pixels = std::isnan(wanted.height) ? 1.0 : std::clamp(wanted.height, 1.0, 10000.0);
    font.setPixelSize(PixelSize(pixels));
    if (wanted.cellHeight) {
        // The cell (ascent + descent) is given: find the character height that fills it.
        const QFontMetricsF fm(font);
        if (fm.height() > 0) font.setPixelSize(PixelSize(pixels * font.pixelSize() / fm.height()));
    }
    font.setWeight(QFont::Weight(std::clamp(wanted.weight == 0 ? 400 : wanted.weight, 1, 1000)));
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setStrikeOut(wanted.strikeOut);
    if (wanted.width > 0) {
        const QFontMetricsF fm(font);
        if (fm.averageCharWidth() > 0)
            font.setStretch(std::clamp(
                SaturatingCast<int>(std::round(100 * wanted.width / fm.averageCharWidth())), 1, 4000));
    }
    return font;
}

// Text in the Symbol font comes as its codes, whose glyphs are Greek letters and signs. URW's
// Standard Symbols PS keeps the Symbol font's encoding and widths, so the run is drawn in it by
// the codes themselves, as the system draws them in its own Symbol font; without it, the
// characters the codes stand for are drawn in a serif face, as the Symbol font is one.
SymbolRun AsSymbolFontRun(const QString& text) {
    static const bool haveFace = QFontDatabase::hasFamily(QStringLiteral("Standard Symbols PS"));
    if (haveFace) return {SymbolFontCodes(text), QStringLiteral("Standard Symbols PS")};
    return {SymbolFontToUnicode(text), QStringLiteral("Liberation Serif")};
}

std::vector<double> WholePixelAdvances(const QString& text, const QFont& hinted) {
    const QFontMetricsF fm(hinted);
    std::vector<double> advances(size_t(text.size()), 0.0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        advances[size_t(i)] = std::round(fm.horizontalAdvance(text.mid(i, n)));
        i += n - 1;
    }
    return advances;
}

}  // namespace metafile
