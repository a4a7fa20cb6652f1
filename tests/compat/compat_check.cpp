// Loads every file of the compatibility corpus the way File > Load does (the picture kind by
// extension, then PictureToBitmap) and compares what it shows with the file's reference, or
// the failure with the expected message. Prints one line per file and fails when any differs.
//
//     vesplin_compat_check DIR    (DIR as made by make_corpus.py, with its manifest.tsv)
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture/picture_kinds.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"

namespace {

struct Entry {
    std::string file, kind, expect, producer, variant;
    int tolerance = 0;
};

std::vector<Entry> ReadManifest(const std::string& path) {
    std::vector<Entry> entries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Entry e;
        std::string tolerance;
        std::getline(fields, e.file, '\t');
        std::getline(fields, e.kind, '\t');
        std::getline(fields, e.expect, '\t');
        std::getline(fields, tolerance, '\t');
        std::getline(fields, e.producer, '\t');
        std::getline(fields, e.variant, '\t');
        e.tolerance = std::atoi(tolerance.c_str());
        if (!e.file.empty()) entries.push_back(e);
    }
    return entries;
}

// Empty when the bitmap shows the reference's red, green and blue, each within `tolerance`;
// otherwise the size difference, or how many pixels differ, by how much at most and where first.
std::string Difference(TBitmap& bitmap, const std::string& reference, int tolerance) {
    QImage image(QString::fromStdString(reference));
    if (image.isNull()) return "cannot read the reference";
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.width() != bitmap.Width() || image.height() != bitmap.Height())
        return "size " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
               ", reference " + std::to_string(image.width()) + " x " + std::to_string(image.height());
    const int bpp = TBitmap::BytesPerPixel(bitmap.PixelFormat());
    long differing = 0;
    int largest = 0;
    std::string first;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = image.pixel(x, y);
            const uint8_t* got = row + bpp * x;
            const int d = std::max({std::abs(got[2] - qRed(want)), std::abs(got[1] - qGreen(want)),
                                    std::abs(got[0] - qBlue(want))});
            if (d <= tolerance) continue;
            if (differing++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        std::to_string(got[2]) + "," + std::to_string(got[1]) + "," + std::to_string(got[0]) +
                        ", reference " + std::to_string(qRed(want)) + "," + std::to_string(qGreen(want)) +
                        "," + std::to_string(qBlue(want));
            largest = std::max(largest, d);
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, by up to " + std::to_string(largest) + "; first " +
           first;
}

// What Vesplin makes of one file: "" when it matches its expectation, else what went wrong.
std::string Check(const std::string& dir, const Entry& e) {
    TImage image("Image1");
    image.SetAutoSize(true);
    const bool expectsFailure = !e.expect.empty() && e.expect[0] == '!';
    try {
        image.Picture().LoadFromFile(dir + "/" + e.file);
        PictureToBitmap(image);
    } catch (const Exception& failure) {
        if (expectsFailure && failure.Message() == e.expect.substr(1)) return "";
        return "failed with \"" + failure.Message() + "\"";
    }
    if (expectsFailure) return "loaded, expected \"" + e.expect.substr(1) + "\"";
    return Difference(image.Picture().Bitmap(), dir + "/" + e.expect, e.tolerance);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<Entry> entries = ReadManifest(dir + "/manifest.tsv");
    if (entries.empty()) {
        std::fprintf(stderr, "no files listed in %s/manifest.tsv\n", dir.c_str());
        return 1;
    }
    RegisterPictureKinds();
    int failed = 0;
    for (const Entry& e : entries) {
        const std::string problem = Check(dir, e);
        const char* outcome =
            problem.empty() ? (e.expect[0] == '!' ? "refused as expected" : "exact") : "DIFFERS";
        if (!problem.empty()) ++failed;
        std::printf("%-28s %-11s %-20s %s%s%s\n", e.file.c_str(), e.producer.c_str(), outcome,
                    e.variant.c_str(), problem.empty() ? "" : ": ", problem.c_str());
    }
    std::printf("%zu files, %d differ\n", entries.size(), failed);
    return failed == 0 ? 0 : 1;
}
