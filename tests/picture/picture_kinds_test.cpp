#include "picture/picture_kinds.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/system/file.h"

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
    void TearDown() override {
        fs::remove_all(dir);
        SetMaxPictureFileBytes(0);
    }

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

// A number in kB from /proc/self/status or /proc/meminfo ("VmRSS", "MemAvailable"), in bytes.
int64_t ProcBytes(const char* file, const std::string& field) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        int64_t kib = 0;
        value >> kib;
        return kib * 1024;
    }
    ADD_FAILURE() << "no " << field << " in " << file;
    return 0;
}

// The file bound is the memory available at each load. A file is held beside its picture,
// which takes kBytesPerPixelBudget bytes per pixel while a file has at most about 4 (32-bit
// rows, uncompressed): the picture of a file beyond the bound could not be held either. The
// picture bound stays measured once against the whole memory (MaxPicturePixels).
TEST(PictureFileLimitTest, TheFileBoundIsTheMemoryAvailableAtEachLoad) {
    // Measured anew at each call: within what the kernel reports around it (other programs
    // change it meanwhile).
    const int64_t before = ProcBytes("/proc/meminfo", "MemAvailable");
    const int64_t bound = MaxPictureFileBytes();
    const int64_t after = ProcBytes("/proc/meminfo", "MemAvailable");
    EXPECT_GE(bound, std::min(before, after) - (int64_t{256} << 20));
    EXPECT_LE(bound, std::max(before, after) + (int64_t{256} << 20));

    // An address-space limit bounds it by what is left under the limit (in a child, which the
    // limit cannot harm).
    const int64_t left = int64_t{64} << 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int64_t used = ProcBytes("/proc/self/status", "VmSize");
        const rlimit limit{rlim_t(used + left), rlim_t(used + left)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        const int64_t limited = MaxPictureFileBytes();
        ::_exit(limited > 0 && limited <= left ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the bound ignored RLIMIT_AS (2: the limit was refused)";
}

// Files of /proc report 0 bytes and have content (as files of /sys and some FUSE file systems
// do): they are read to the end, and their text gets each kind's message.
TEST_F(LoadFromFileTest, FileReportingNoSizeIsReadToTheEnd) {
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"status.bmp", kBitmapNotValid},   {"status.jpg", "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"status.ico", kIconNotValid},     {"status.emf", kMetafileNotValid},
        {"status.wmf", kMetafileNotValid},
    };
    for (const Case& c : cases) {
        fs::create_symlink("/proc/self/status", dir / c.name);
        ExpectFailureKeepsPicture((dir / c.name).string(), c.message);
    }
    PictureFile file("/proc/self/status", int64_t{1} << 20);
    const std::vector<uint8_t> all = file.ReadAll();
    ASSERT_GT(all.size(), 100u);
    EXPECT_EQ(std::string(all.begin(), all.begin() + 5), "Name:");
    // The bound holds for what is read, not only for the size reported.
    PictureFile bounded("/proc/self/status", 64);
    EXPECT_THROW(bounded.ReadAll(), EOutOfResources);
}

// A sparse 4 GiB file of zeros under each extension whose start decides: refused after its
// first few kilobytes, without taking memory for the rest.
TEST_F(LoadFromFileTest, LargeFileIsRefusedByItsStartAlone) {
    const int64_t size = int64_t{4} << 30;
    const std::string zeros = (dir / "zeros").string();
    {
        const int fd = ::open(zeros.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    SetMaxPictureFileBytes(size * 4);  // the bound is not what refuses it, however much memory
    struct Case {
        const char* extension;
        std::string message;
    };
    const Case cases[] = {
        {"bmp", kBitmapNotValid},
        {"jpg", "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"emf", kMetafileNotValid},
        {"wmf", kMetafileNotValid},
    };
    for (const Case& c : cases) {
        const fs::path name = dir / (std::string("zeros.") + c.extension);
        fs::create_symlink(zeros, name);
        // The peak resident size starts again from the present one.
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t resident = ProcBytes("/proc/self/status", "VmRSS");
        const uint64_t read = PictureFileBytesRead();
        const auto start = std::chrono::steady_clock::now();
        ExpectFailureKeepsPicture(name.string(), c.message);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        EXPECT_LE(PictureFileBytesRead() - read, 8192u) << c.extension;
        EXPECT_LT(ProcBytes("/proc/self/status", "VmHWM") - resident, int64_t{8} << 20) << c.extension;
        std::printf("4 GiB of zeros as .%s: refused in %.2f ms after %llu bytes\n", c.extension, took.count(),
                    static_cast<unsigned long long>(PictureFileBytesRead() - read));
    }
}

// A JPEG whose header follows 1.3 MB of APP1 segments: libjpeg reads the file as far as it
// needs, so the header is found however far in it lies, and a bad one is refused there.
TEST_F(LoadFromFileTest, JpegHeaderIsReadFromTheFileAsFarAsItLies) {
    std::ifstream in(std::string(VESPLIN_CORPUS_DIR) + "/libjpeg-turbo/testorig.jpg", std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(original.size(), 1000u);
    std::string segments;
    for (int i = 0; i < 20; ++i) {
        segments += "\xFF\xE1\xFF\xF0";  // APP1 of 65,520 bytes with its length field
        segments += std::string(65518, char('a' + i));
    }
    const std::string late = original.substr(0, 2) + segments + original.substr(2);
    picture.LoadFromFile(MakeFile("late.jpg", late));
    EXPECT_EQ(picture.Width(), 227);
    EXPECT_EQ(picture.Height(), 149);

    // The same with a 12-bit frame, and a megabyte of scan data after it that is never read.
    std::string twelveBits = late;
    const size_t frame = twelveBits.find("\xFF\xC0", 2 + segments.size());
    ASSERT_NE(frame, std::string::npos);
    twelveBits[frame + 4] = 12;  // the precision
    const size_t scan = twelveBits.find("\xFF\xDA", frame);
    ASSERT_NE(scan, std::string::npos);
    twelveBits.insert(scan + 14, std::string(1 << 20, '\x55'));
    const TGraphic* held = picture.Graphic();
    const uint64_t read = PictureFileBytesRead();
    try {
        picture.LoadFromFile(MakeFile("late12.jpg", twelveBits));
        ADD_FAILURE() << "a 12-bit JPEG loaded";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.MessageCode(), JERR_BAD_PRECISION);
    }
    EXPECT_EQ(picture.Graphic(), held);
    EXPECT_LT(PictureFileBytesRead() - read, segments.size() + 300 * 1024);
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
