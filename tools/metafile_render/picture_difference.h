// How far a rendering is from a reference rendering of the same metafile: the measures that
// metafile_render prints and the corpus test holds each file to.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace metafile_compare {

struct Difference {
    double whole = 0;  // mean absolute difference per channel (0..255) over the area both cover
    double ink = 0;    // the same over the pixels that are not white in either picture
    double oursInk = 0, referenceInk = 0;  // the share of each picture's pixels that are not white
};

inline double InkShare(const QImage& image) {
    if (image.width() <= 0 || image.height() <= 0) return 0;
    int64_t inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) inked += (row[x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return double(inked) / (double(image.width()) * image.height());
}

// Both pictures as 32-bit RGB. The common area is their top-left intersection: a reference
// that rounds its size differently lines up at the origin, as both players place the picture.
inline Difference Compare(const QImage& oursAny, const QImage& referenceAny) {
    const QImage ours = oursAny.convertToFormat(QImage::Format_RGB32);
    const QImage reference = referenceAny.convertToFormat(QImage::Format_RGB32);
    Difference d;
    d.oursInk = InkShare(ours);
    d.referenceInk = InkShare(reference);
    const int w = std::min(ours.width(), reference.width()), h = std::min(ours.height(), reference.height());
    if (w <= 0 || h <= 0) return d;
    int64_t sum = 0, inkSum = 0, inkPixels = 0;
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = a[x], q = b[x];
            const int delta =
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            sum += delta;
            if ((p & 0xFFFFFF) != 0xFFFFFF || (q & 0xFFFFFF) != 0xFFFFFF) {
                inkSum += delta;
                ++inkPixels;
            }
        }
    }
    d.whole = double(sum) / (3.0 * w * h);
    d.ink = inkPixels ? double(inkSum) / (3.0 * double(inkPixels)) : 0;
    return d;
}

}  // namespace metafile_compare
