// What a person waits for the first time a 48-megapixel JPEG is shown, when fresh memory costs
// more than the decode itself. Every measurement runs in a fresh process (a child forked before
// anything is decoded, the allocator set up as the program's start sets it), so no page of an
// earlier run is reused:
//   FirstLoadToPaint      File > Load's work: the file read, the picture made a bitmap, the
//                         visible part painted onto a window-sized surface
//   FirstPressAfterLoad   then the first "to Gray" press (its bitmap gets fresh memory)
//   RepeatedPress         a third press, which reuses the spare buffer
//   PlainDecodeFresh      the yardstick: libjpeg's FLOAT decode of the same file into a freshly
//                         malloc'd 32-bit buffer (the system's default page policy)
//   PlainDecodeReused     the same decode into a buffer that was written before
//   FirstLoadToPaintAskingHugePages     the first load with the bitmap's memory asked for with
//   FirstLoadToPaintNotAskingHugePages  huge pages, and without, instead of letting the first
//                         large block try both ways as the program does
// Then prints the ratios against the yardstick and the huge pages the loaded picture got.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imageops/convert_to_gray.h"
#include "picture/picture_kinds.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/widgets/image_area.h"
#include "support/jpeg_encode.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;  // 48 megapixels
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> PictureJpeg() {
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    return EncodeJpeg({.width = kWidth, .height = kHeight, .components = 3, .colorSpace = JCS_RGB},
                      [&](int y) {
                          for (int x = 0; x < kWidth; ++x) {
                              row[3 * x] = uint8_t(y / 24 + x / 32);
                              row[3 * x + 1] = uint8_t((x >> 4) ^ (y >> 3));
                              row[3 * x + 2] = uint8_t(x * 7 + y);
                          }
                          return row.data();
                      });
}

const std::string& PicturePath() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("vesplin-first-load-" + std::to_string(getpid()) + ".jpg");
        const std::vector<uint8_t> bytes = PictureJpeg();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    }();
    return path;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

long AnonHugeKiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("AnonHugePages:", 0) == 0) return std::atol(line.c_str() + 14);
    return -1;
}

// Runs `measure` in a forked child and returns what it measured (seconds, and one extra figure).
struct Measured {
    double seconds = 0;
    double extra = 0;
};
Measured InFreshProcess(const std::function<Measured()>& measure) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        MapLargeBlocksDirectly();
        const Measured result = measure();
        const ssize_t written = write(pipeEnds[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(pipeEnds[1]);
    Measured result;
    const ssize_t got = read(pipeEnds[0], &result, sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the measuring child failed\n");
        std::exit(1);
    }
    return result;
}

// File > Load's work after the dialog: the picture read and made a bitmap, then what the window
// shows of it painted.
void Load(TImage& image) {
    image.Picture().LoadFromFile(PicturePath());
    image.SetTop(1);
    image.SetLeft(1);
    PictureToBitmap(image);
    QImage window(1024, 768, QImage::Format_RGB32);
    QPainter painter(&window);
    PaintBitmap(painter, image.Picture().Bitmap(), window.rect());
}

void Press(TImage& image) {
    PictureToBitmap(image);
    ConvertToGray(image);
}

void Report(benchmark::State& state, const std::function<Measured()>& measure, const char* extra = nullptr) {
    double sum = 0;
    double slowest = 0;
    for (auto _ : state) {
        const Measured m = InFreshProcess(measure);
        state.SetIterationTime(m.seconds);
        sum += m.extra;
        slowest = std::max(slowest, m.seconds);
    }
    if (extra) state.counters[extra] = sum / double(state.iterations());
    state.counters["slowest_ms"] = slowest * 1000;
}

void FirstLoadToPaint(benchmark::State& state, HugePages hugePages) {
    Report(
        state,
        [hugePages] {
            SetHugePages(hugePages);
            RegisterPictureKinds();
            TImage image("Image1");
            const auto start = Clock::now();
            Load(image);
            const double seconds = Seconds(start);
            return Measured{seconds, double(AnonHugeKiB()) / 1024};
        },
        "huge_MiB");
}

void BM_FirstLoadToPaint(benchmark::State& state) {
    FirstLoadToPaint(state, HugePages::kUntried);
}

// The same with the bitmap's memory asked for with huge pages (MADV_HUGEPAGE), and without: what
// each way costs on the machine at hand, next to the program's own trial of both.
void BM_FirstLoadToPaintAskingHugePages(benchmark::State& state) {
    FirstLoadToPaint(state, HugePages::kAsked);
}

void BM_FirstLoadToPaintNotAskingHugePages(benchmark::State& state) {
    FirstLoadToPaint(state, HugePages::kNotAsked);
}

void BM_FirstPressAfterLoad(benchmark::State& state) {
    Report(state, [] {
        RegisterPictureKinds();
        TImage image("Image1");
        Load(image);
        const auto start = Clock::now();
        Press(image);
        return Measured{Seconds(start), 0};
    });
}

void BM_RepeatedPress(benchmark::State& state) {
    Report(state, [] {
        RegisterPictureKinds();
        TImage image("Image1");
        Load(image);
        Press(image);
        Press(image);
        const auto start = Clock::now();
        Press(image);
        return Measured{Seconds(start), 0};
    });
}

void Decode(const std::vector<uint8_t>& file, uint8_t* pixels) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_PlainDecodeFresh(benchmark::State& state) {
    Report(state, [] {
        const std::vector<uint8_t> file = ReadAll(PicturePath());
        const auto start = Clock::now();
        auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(kWidth) * kHeight * 4));
        Decode(file, pixels);
        const double seconds = Seconds(start);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        return Measured{seconds, 0};
    });
}

void BM_PlainDecodeReused(benchmark::State& state) {
    Report(state, [] {
        const std::vector<uint8_t> file = ReadAll(PicturePath());
        auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(kWidth) * kHeight * 4));
        Decode(file, pixels);
        const auto start = Clock::now();
        Decode(file, pixels);
        const double seconds = Seconds(start);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        return Measured{seconds, 0};
    });
}

#define FRESH_PROCESS(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)
FRESH_PROCESS(BM_PlainDecodeFresh);
FRESH_PROCESS(BM_PlainDecodeReused);
FRESH_PROCESS(BM_FirstLoadToPaint);
FRESH_PROCESS(BM_FirstLoadToPaintAskingHugePages);
FRESH_PROCESS(BM_FirstLoadToPaintNotAskingHugePages);
FRESH_PROCESS(BM_FirstPressAfterLoad);
FRESH_PROCESS(BM_RepeatedPress);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PicturePath();  // written once, before any child is forked
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ms = reporter.milliseconds;
    if (ms["BM_PlainDecodeFresh"] > 0 && ms["BM_FirstLoadToPaint"] > 0) {
        std::printf("\nfirst load to paint / plain decode into fresh memory: %5.2f  (goal <= 1.2)\n",
                    ms["BM_FirstLoadToPaint"] / ms["BM_PlainDecodeFresh"]);
        if (ms["BM_FirstLoadToPaintAskingHugePages"] > 0)
            std::printf("the same, memory asked for with huge pages:           %5.2f\n",
                        ms["BM_FirstLoadToPaintAskingHugePages"] / ms["BM_PlainDecodeFresh"]);
        if (ms["BM_FirstLoadToPaintNotAskingHugePages"] > 0)
            std::printf("the same, memory not asked for with huge pages:       %5.2f\n",
                        ms["BM_FirstLoadToPaintNotAskingHugePages"] / ms["BM_PlainDecodeFresh"]);
        std::printf("plain decode: fresh / reused memory:                  %5.2f\n",
                    ms["BM_PlainDecodeFresh"] / ms["BM_PlainDecodeReused"]);
        std::printf("first press after the load / repeated press:          %5.2f\n",
                    ms["BM_FirstPressAfterLoad"] / ms["BM_RepeatedPress"]);
    }
    std::filesystem::remove(PicturePath());
    benchmark::Shutdown();
    return 0;
}
