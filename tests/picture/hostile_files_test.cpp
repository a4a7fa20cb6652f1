// Pictures too large to hold, from a few bytes: each kind refuses them before it allocates.
// (Cut and damaged copies of the corpora are loaded by the fuzz replay, fuzz/make_variants.py.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture_kinds.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/pixel_memory.h"
#include "support/le_bytes.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every picture of the corpora that a kind of picture reads, by the extension.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const char* dir : {"bmpsuite", "libjpeg-turbo", "metafiles"}) {
        const fs::path root = fs::path(VESPLIN_CORPUS_DIR) / dir;
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = FileExtension(entry.path().string());
            if (entry.is_regular_file() && entry.path().parent_path().filename() != "reference" &&
                FindFileFormat(ext))
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class HostileFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterPictureKinds();
        SetMaxPicturePixels(int64_t{64} << 20);
    }
    static void TearDownTestSuite() { SetMaxPicturePixels(0); }
};

// The load's outcome: the failure's message, or the size of the picture.
std::string Outcome(const std::function<void(TGraphic&)>& load, const std::string& extension) {
    std::unique_ptr<TGraphic> graphic = FindFileFormat(extension)->create();
    try {
        load(*graphic);
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::to_string(graphic->Width()) + "x" + std::to_string(graphic->Height());
}

// A file is looked at by its start before the rest is read; whatever faults it has, the load
// ends as the load of its whole bytes does, with the same message.
TEST_F(HostileFilesTest, LoadingAFileEndsAsLoadingItsBytes) {
    const fs::path dir = fs::temp_directory_path() / ("vesplin-hostile-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_GT(files.size(), 100u) << "the corpus is missing at " << VESPLIN_CORPUS_DIR;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> whole = ReadAll(path);
        const std::string extension = FileExtension(path.string());
        for (size_t length : {size_t{0}, size_t{1}, size_t{14}, size_t{54}, size_t{101}, whole.size() / 2,
                              whole.size() - 1, whole.size()}) {
            if (length > whole.size()) continue;
            const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(length));
            const fs::path file = dir / ("cut." + extension);
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            EXPECT_EQ(Outcome([&](TGraphic& g) { g.LoadFromFile(file.string()); }, extension),
                      Outcome([&](TGraphic& g) { g.LoadFromBytes(bytes); }, extension))
                << length << " bytes";
        }
    }
    fs::remove_all(dir);
}

// A complete 8-bit RLE bitmap of 100,000 × 100,000 pixels in a few bytes: all of it is valid,
// none of it can be held.
std::vector<uint8_t> HugeRleBitmap() {
    std::vector<uint8_t> b(14 + 40 + 4 * 2 + 2, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, 14 + 40 + 8);  // pixels after the two palette entries
    Put32(b, 14, 40);           // BITMAPINFOHEADER
    Put32(b, 18, 100000);       // width
    Put32(b, 22, 100000);       // height
    Put16(b, 26, 1);            // planes
    Put16(b, 28, 8);            // bits per pixel
    Put32(b, 30, 1);            // BI_RLE8
    Put32(b, 46, 2);            // colours used
    b[b.size() - 1] = 1;        // 00 01: end of bitmap
    return b;
}

TEST_F(HostileFilesTest, HugeDimensionsAreRefusedBeforeAllocation) {
    struct Case {
        const char* what;
        std::string extension;
        std::vector<uint8_t> bytes;
        std::string loadMessage;     // "" when the load itself succeeds
        std::string convertMessage;  // the conversion's failure after a successful load
    };
    std::vector<Case> cases;

    std::vector<uint8_t> plain = HugeRleBitmap();
    Put32(plain, 30, 0);  // uncompressed: the file would need 10^10 bytes of pixels
    cases.push_back({"uncompressed bitmap, pixels missing", "bmp", plain, "Stream read error", ""});
    cases.push_back({"complete RLE bitmap", "bmp", HugeRleBitmap(),
                     "System Error.  Code: 12.\r\nCannot allocate memory", ""});

    // A JPEG frame says at most 65,535 × 65,535, and libjpeg reads up to 65,500.
    std::vector<uint8_t> jpeg = ReadAll(fs::path(VESPLIN_CORPUS_DIR) / "libjpeg-turbo/testorig.jpg");
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = 0xFF;  // 0xFFDC = 65,500 high and wide
            jpeg[i + 6] = jpeg[i + 8] = 0xDC;
            break;
        }
    cases.push_back({"JPEG frame of 65500 x 65500", "jpg", jpeg, "", "Out of system resources"});

    // An enhanced metafile whose frame (0.01 mm) spans 100,000 pixels at 96 per inch.
    std::vector<uint8_t> emf = ReadAll(fs::path(VESPLIN_CORPUS_DIR) / "metafiles/uemf_test_mm_text_ref.emf");
    Put32(emf, 8, 0), Put32(emf, 12, 0), Put32(emf, 16, 100000), Put32(emf, 20, 100000);
    Put32(emf, 24, 0), Put32(emf, 28, 0), Put32(emf, 32, 2645833), Put32(emf, 36, 2645833);
    cases.push_back({"EMF frame of 100000 pixels", "emf", emf, "", "Out of system resources"});

    // A placeable metafile of 1,042 inches each way at one unit per inch.
    std::vector<uint8_t> wmf = ReadAll(fs::path(VESPLIN_CORPUS_DIR) / "metafiles/inkscape_shapes.wmf");
    Put16(wmf, 6, 0), Put16(wmf, 8, 0), Put16(wmf, 10, 1042), Put16(wmf, 12, 1042), Put16(wmf, 14, 1);
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2) checksum ^= uint16_t(wmf[i] | wmf[i + 1] << 8);
    Put16(wmf, 20, checksum);
    cases.push_back({"WMF box of 100032 pixels", "wmf", wmf, "", "Out of system resources"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImage image("Image1");
        image.SetAutoSize(true);
        std::unique_ptr<TGraphic> graphic = FindFileFormat(c.extension)->create();
        try {
            graphic->LoadFromBytes(c.bytes);
            EXPECT_EQ("", c.loadMessage) << "the load succeeded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.loadMessage);
            continue;
        }
        EXPECT_GE(graphic->Width(), 65500);
        EXPECT_GE(graphic->Height(), 65500);
        image.Picture().SetGraphic(std::move(graphic));
        try {
            PictureToBitmap(image);
            ADD_FAILURE() << "a picture this large was converted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.convertMessage);
        }
    }
}

}  // namespace
