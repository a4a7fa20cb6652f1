#include "picture/picture_kinds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/pixel_memory.h"

namespace fs = std::filesystem;

namespace {

TEST(FileExtensionTest, IsTheTextAfterTheLastDotOfTheWholeName) {
    struct Case {
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"/pics/photo.jpg", "jpg"},
        {"/pics/PHOTO.JPG", "JPG"},
        {"/pics/archive.tar.bmp", "bmp"},
        {"/pics/.jpg", "jpg"},
        {"/pics/noextension", ""},
        {"/pics/a.b/file", ""},
        {"C:\\a.b\\file", ""},
        {"a.b:file", ""},
        {"/pics/trailing.", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
}

TEST(PictureKindsTest, RegistryHoldsTheSixExtensionsWithTheirDescriptions) {
    RegisterPictureKinds();
    RegisterPictureKinds();  // a second call changes nothing
    const std::pair<const char*, const char*> expected[] = {
        {"bmp", "Bitmaps"},   {"ico", "Icons"},           {"emf", "Enhanced Metafiles"},
        {"wmf", "Metafiles"}, {"jpg", "JPEG Image File"}, {"jpeg", "JPEG Image File"},
    };
    ASSERT_EQ(FileFormats().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(FileFormats()[i].extension, expected[i].first);
        EXPECT_EQ(FileFormats()[i].description, expected[i].second);
    }
    ASSERT_NE(FindFileFormat("JpEg"), nullptr);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(FindFileFormat("JPG")->create().get()), nullptr);
    EXPECT_EQ(FindFileFormat("png"), nullptr);
}

// Counts what the image area asks of its view.
struct RecordingView : ControlView {
    int invalidated = 0;
    void ControlInvalidated(TControl&) override { ++invalidated; }
    void ControlRefresh(TControl&) override {}
    void ControlBoundsChanged(TControl&) override {}
};

// A 24-bit bitmap file of width × height black pixels, rows padded to 4 bytes.
std::string BlackBmp(int width, int height) {
    const int rowBytes = (3 * width + 3) / 4 * 4;
    std::string b(size_t(54 + rowBytes * height), '\0');
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);  // pixels right after the headers
    put32(14, 40);  // BITMAPINFOHEADER
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;   // planes
    b[28] = 24;  // bits per pixel
    return b;
}

// Loads into a picture that holds a known bitmap, so every failure can show it is kept.
class LoadFromFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPictureKinds();
        dir = fs::temp_directory_path() / ("vesplin-load-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        original = &picture.Bitmap();
        original->SetSize(7, 9);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string MakeFile(const std::string& name, const std::string& content = "") {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    void ExpectFailureKeepsPicture(const std::string& name, const std::string& message) {
        try {
            picture.LoadFromFile(name);
            ADD_FAILURE() << "no failure for " << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_EQ(picture.Graphic(), original);
        EXPECT_EQ(picture.Width(), 7);
    }

    fs::path dir;
    TPicture picture;
    TBitmap* original = nullptr;
};

TEST_F(LoadFromFileTest, UnknownExtensionIsReportedAsWritten) {
    ExpectFailureKeepsPicture(MakeFile("photo.PNG", "x"), "Unknown picture file extension (.PNG)");
    ExpectFailureKeepsPicture(MakeFile("photo", "x"), "Unknown picture file extension (.)");
    fs::create_directories(dir / "a.b");
    ExpectFailureKeepsPicture(MakeFile("a.b/file", "x"), "Unknown picture file extension (.)");
}

TEST_F(LoadFromFileTest, WhatCannotBeOpenedAsARegularFileGivesCannotOpen) {
    const std::string missing = (dir / "missing.bmp").string();
    ExpectFailureKeepsPicture(missing, "Cannot open file " + missing);

    const std::string folder = (dir / "folder.jpg").string();
    fs::create_directories(folder);
    ExpectFailureKeepsPicture(folder, "Cannot open file " + folder);

    const std::string fifo = (dir / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectFailureKeepsPicture(fifo, "Cannot open file " + fifo);  // and does not block

    if (::geteuid() != 0) {  // root reads anything
        const std::string locked = MakeFile("locked.bmp", "BM");
        fs::permissions(locked, fs::perms::none);
        ExpectFailureKeepsPicture(locked, "Cannot open file " + locked);
    }
}

TEST_F(LoadFromFileTest, EmptyBmpFileLoadsAsAnEmptyBitmap) {
    picture.LoadFromFile(MakeFile("empty.bmp"));
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bitmap, original);
    EXPECT_TRUE(bitmap->Empty());
}

TEST_F(LoadFromFileTest, ExtensionInCapitalsSelectsTheKind) {
    picture.LoadFromFile(MakeFile("EMPTY.JPG"));
    EXPECT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 0);
}

TEST_F(LoadFromFileTest, ContentOfAnotherKindGivesTheKindsMessage) {
    ExpectFailureKeepsPicture(MakeFile("jpeg-inside.bmp", "\xFF\xD8\xFF\xE0 not a bitmap"),
                              "Bitmap image is not valid");
}

TEST_F(LoadFromFileTest, FileLargerThanTheFileLimitIsOutOfResourcesBeforeReading) {
    // A 1 × 1 bitmap of 58 bytes; its copy with a byte of trailing data is one too many.
    const std::string bmp = BlackBmp(1, 1);
    ASSERT_EQ(bmp.size(), 58u);
    const std::string fits = MakeFile("fits.bmp", bmp);
    const std::string tooLarge = MakeFile("large.bmp", bmp + "x");
    SetMaxPictureFileBytes(58);
    ExpectFailureKeepsPicture(tooLarge, "Out of system resources");
    picture.LoadFromFile(fits);
    SetMaxPictureFileBytes(0);
    EXPECT_EQ(picture.Width(), 1);
}

TEST_F(LoadFromFileTest, SuccessfulLoadReportsAChangeAndTheAreaTakesTheSize) {
    TImage image("Image1");
    RecordingView view;
    image.SetView(&view);
    image.SetBounds(5, 5, 199, 278);
    image.SetAutoSize(true);

    view.invalidated = 0;
    image.Picture().LoadFromFile(MakeFile("three-by-two.bmp", BlackBmp(3, 2)));
    EXPECT_EQ(image.BoundsRect(), (TRect{5, 5, 8, 7}));
    EXPECT_GE(view.invalidated, 1) << "the area is marked for repainting";

    view.invalidated = 0;
    image.Picture().LoadFromFile(MakeFile("empty.bmp"));
    EXPECT_EQ(image.BoundsRect(), (TRect{5, 5, 8, 7})) << "an empty picture leaves the size";
    EXPECT_GE(view.invalidated, 1);
}

}  // namespace
