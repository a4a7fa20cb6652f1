// Renders a metafile to a PNG as the program shows it: loaded by its content, played on a
// white bitmap of its size. Used to make and compare the renderings in docs/compatibility.md.
//   metafile_render IN.emf|IN.wmf OUT.png [REFERENCE.png]
// With a reference, prints four figures: the mean absolute difference per channel (0..255)
// over the area both pictures cover, the same over the pixels not white in either picture, and
// the share of non-white pixels in ours and in the reference (picture_difference.h).
//   metafile_render --hash < LIST
// Reads one file name a line and prints, per file, a digest of what playing it gives (see
// RenderDigest) and the name, so two builds can be compared file by file (render_all.sh).
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "metafile_render/picture_difference.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/system/picture_size.h"

namespace {

std::vector<uint8_t> ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Plays the metafile into rect of a new white bitmap of width × height (4 bytes a pixel) and adds
// the bitmap's size and pixels to the hash.
void AddPlaying(QCryptographicHash& hash, TMetafile& mf, int width, int height, const TRect& rect) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    mf.Draw(bitmap.Canvas(), rect);
    const int32_t shape[2] = {bitmap.Width(), bitmap.Height()};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(shape), sizeof shape));
    for (int y = 0; y < bitmap.Height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(bitmap.ScanLine(y)), qsizetype(bitmap.Width()) * 4));
}

// What a file gives, as one line: the refusal's message when it does not load, otherwise a
// SHA-256 over the pixels of two playings: at the metafile's own size, and squeezed to two
// thirds of it at an offset (other scales and a shifted origin reach other mapping paths).
std::string RenderDigest(const char* path) {
    try {
        TMetafile mf;
        mf.LoadFromBytes(ReadBytes(path));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        AddPlaying(hash, mf, mf.Width(), mf.Height(), TRect{0, 0, mf.Width(), mf.Height()});
        const int w = mf.Width() * 2 / 3 + 3, h = mf.Height() * 2 / 3 + 3;
        AddPlaying(hash, mf, w, h, TRect{3, 3, w, h});
        return hash.result().toHex().toStdString();
    } catch (const Exception& e) {
        return "refused: " + e.Message();
    }
}

int HashEach() {
    // The limit the fuzz targets use: far beyond any real test file, small enough for a damaged
    // header's size to be refused rather than allocated.
    SetMaxPicturePixels(int64_t{64} << 20);
    std::string path;
    while (std::getline(std::cin, path)) {
        if (path.empty()) continue;
        std::printf("%s\t%s\n", RenderDigest(path.c_str()).c_str(), path.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--hash") == 0) {
        QGuiApplication app(argc, argv);
        return HashEach();
    }
    if (argc != 3 && argc != 4) {
        (void)std::fprintf(stderr,
                           "usage: %s IN.emf|IN.wmf OUT.png [REFERENCE.png]\n       %s --hash < LIST\n",
                           argv[0], argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    try {
        TMetafile mf;
        mf.LoadFromBytes(ReadBytes(argv[1]));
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
        (void)std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
