// Renders a metafile to a PNG as the program shows it: loaded by its content, played on a
// white bitmap of its size. Used to make and compare the renderings in docs/compatibility.md.
//   metafile_render IN.emf|IN.wmf OUT.png [REFERENCE.png]
// With a reference, prints four figures: the mean absolute difference per channel (0..255)
// over the area both pictures cover, the same over the pixels not white in either picture, and
// the share of non-white pixels in ours and in the reference (picture_difference.h).
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "metafile_render/picture_difference.h"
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
            const metafile_compare::Difference d = metafile_compare::Compare(image, reference);
            std::printf("%.2f\t%.2f\t%.4f\t%.4f\n", d.whole, d.ink, d.oursInk, d.referenceInk);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
