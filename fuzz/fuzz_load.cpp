// The whole File > Load path: the first byte picks one of the six extensions (in either case),
// the rest is written to a file of that name and loaded and converted as Load1Click does.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "picture/picture_kinds.h"

namespace {
std::string scratch;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitialize();
    RegisterPictureKinds();
    scratch = "/tmp/vesplin-fuzz-load-" + std::to_string(::getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const extensions[] = {"bmp", "ico", "emf", "wmf", "jpg", "jpeg",
                                             "BMP", "ICO", "EMF", "WMF", "JPG", "JPEG"};
    if (size == 0) return 0;
    const std::string extension = extensions[data[0] % std::size(extensions)];
    if ((extension == "bmp" || extension == "BMP") && BmpTooLargeToFuzz({data + 1, size - 1})) return 0;
    const std::string name = scratch + "." + extension;
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    TImage image("Image1");
    image.SetAutoSize(true);
    try {
        image.Picture().LoadFromFile(name);
        if (!TooLargeToFuzz(image.Picture().Width(), image.Picture().Height())) {
            image.SetTop(1);
            image.SetLeft(1);
            PictureToBitmap(image);
        }
    } catch (const Exception&) {
    }
    std::remove(name.c_str());
    return 0;
}
