// Renders a metafile to a PNG as the program shows it: loaded by its content, played on a
// white bitmap of its size. Used to make and compare the renderings in docs/compatibility.md.
//   metafile_render IN.emf|IN.wmf OUT.png [REFERENCE.png]
// With a reference, prints the mean absolute difference per channel (0..255) over the area
// both pictures cover.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s IN.emf|IN.wmf OUT.png [REFERENCE.png]\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    try {
        TMetafile mf;
        mf.LoadFromBytes(std::move(bytes));
        TBitmap bitmap;
        bitmap.SetSize(mf.Width(), mf.Height());
        bitmap.Canvas().Draw(0, 0, &mf);
        QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
        for (int y = 0; y < bitmap.Height(); ++y)
            std::memcpy(image.scanLine(y), bitmap.ScanLine(y), size_t(bitmap.Width()) * 4);
        if (!image.save(argv[2], "PNG")) return 1;
        if (argc == 4) {
            const QImage reference = QImage(argv[3]).convertToFormat(QImage::Format_RGB32);
            if (reference.isNull()) return 1;
            const int w = std::min(image.width(), reference.width()),
                      h = std::min(image.height(), reference.height());
            double sum = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb p = image.pixel(x, y), q = reference.pixel(x, y);
                    sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                           std::abs(qBlue(p) - qBlue(q));
                }
            std::printf("%.2f\n", w > 0 && h > 0 ? sum / (3.0 * w * h) : 0.0);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
