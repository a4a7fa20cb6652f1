// The first load of a 48-megapixel JPEG as a person sees it: the program's own window on an X
// display, File > Load, the file's name in the real open dialog, Enter, until the new picture
// has been painted. Every measurement runs in a fresh process (a child forked before Qt starts,
// set up as the program's start sets it up), so no page of an earlier run is reused:
//   DialogToPaint      from the Enter key event to the end of the first paint of the new
//                      picture's bitmap in Image1
//   PlainDecodeFresh   the yardstick: libjpeg's FLOAT decode of the same file into a freshly
//                      malloc'd 32-bit buffer
// Then prints the medians, the ratio, and where the time went between Enter and the paint: the
// dialog's answer, its teardown, the paints of Image1 before the new picture's (with what each
// showed) and the decode.
//
// Needs an X display (run it through scripts/xvfb.sh); without one it prints why and does
// nothing. Usage: vesplin_first_load_dialog_bench [runs, default 5]
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "picture/picture_kinds.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/widgets/application.h"
#include "platform/widgets/menu.h"
#include "support/jpeg_encode.h"
#include "ui/vesplin0.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;  // 48 megapixels
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// CPU time of every thread of this process: on a machine other work keeps busy, the time the
// process waits for a core is not counted.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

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

// What a child measured, in seconds from the Enter key event (the yardstick: `total` only).
struct Measured {
    double total = 0;
    double cpu = 0;              // the process's CPU time over the same span
    double dialogAnswered = -1;  // the dialog's finished signal
    double dialogGone = -1;      // the dialog object destroyed
    double paintBegan = -1;      // the new bitmap's paint handed to Image1
    int paintsBefore = 0;        // paints of Image1 after Enter, before the new bitmap's
    int paintsOfJpeg = 0;        // of them, paints while Image1 held the loaded JPEG
    int paintsAfter = 0;         // paints of Image1 with the new bitmap up to the handler's end
};

Measured InFreshProcess(const std::function<Measured()>& measure) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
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

// Watches Image1's paints: counts those before the new picture's bitmap is painted, and ends the
// measurement when that paint is over (the paint event is handed on to the area from here, so
// the time is taken after its drawing).
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* area, Clock::time_point start, double startCpu, Measured& measured,
               std::function<void()> done)
        : area_(area), start_(start), startCpu_(startCpu), measured_(measured), done_(std::move(done)) {
        area_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != area_ || event->type() != QEvent::Paint || finished_) return false;
        TGraphic* graphic = Form1->Image1->Picture().Graphic();
        const auto* bitmap = dynamic_cast<TBitmap*>(graphic);
        if (!bitmap || bitmap->Width() != kWidth || bitmap->Height() != kHeight) {
            ++measured_.paintsBefore;
            if (dynamic_cast<TJPEGImage*>(graphic)) ++measured_.paintsOfJpeg;
            return false;
        }
        measured_.paintBegan = Since(start_);
        area_->removeEventFilter(this);
        QCoreApplication::sendEvent(area_, event);
        measured_.total = Since(start_);
        measured_.cpu = ProcessCpuSeconds() - startCpu_;
        finished_ = true;
        done_();
        return true;
    }

private:
    QWidget* area_;
    Clock::time_point start_;
    double startCpu_;
    Measured& measured_;
    std::function<void()> done_;
    bool finished_ = false;
};

// Counts Image1's paints after the measured one, up to the return of File > Load's handler.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& count) : count_(count) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count_;
        return false;
    }

private:
    int& count_;
};

Measured ThroughTheDialog(const std::string& path) {
    MapLargeBlocksDirectly();
    static char name[] = "vesplin", platformOption[] = "-platform", platform[] = "xcb";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static int argc = 3;
    QApplication qt(argc, argv);
    TApplication application(QStringLiteral("vesplin"));
    RegisterPictureKinds();
    Application->Initialize();
    Application->CreateForm(Form1);

    Measured measured;
    Clock::time_point start;
    std::unique_ptr<PaintWatch> watch;
    PaintCounter counter(measured.paintsAfter);
    QWidget* area = Form1->findChild<QWidget*>(QStringLiteral("Image1"));
    if (!area) std::abort();

    // The window first, then File > Load as its menu item chooses it.
    QTimer::singleShot(500, Form1, [] { Form1->Load1->Action()->trigger(); });
    // Then, in the dialog's loop: the name typed into its field, a pause for the dialog to read
    // the folder, and Enter.
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field) std::abort();
        if (++ticks == 10) field->setText(QString::fromStdString(path));
        if (ticks < 40) return;
        poll.stop();
        QObject::connect(dialog, &QDialog::finished, [&] { measured.dialogAnswered = Since(start); });
        QObject::connect(dialog, &QObject::destroyed, [&] { measured.dialogGone = Since(start); });
        const double startCpu = ProcessCpuSeconds();
        start = Clock::now();
        watch = std::make_unique<PaintWatch>(area, start, startCpu, measured, [&] {
            area->installEventFilter(&counter);
            // The handler has returned once the event loop runs this.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    });
    poll.start(25);
    Application->Run();
    if (measured.total <= 0) std::abort();
    return measured;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Measured PlainDecodeFresh(const std::string& path) {
    MapLargeBlocksDirectly();
    const std::vector<uint8_t> file = ReadAll(path);
    const double startCpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(kWidth) * kHeight * 4));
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
    Measured measured;
    measured.total = Since(start);
    measured.cpu = ProcessCpuSeconds() - startCpu;
    volatile uint8_t sink = pixels[size_t(kWidth) * kHeight * 2];
    (void)sink;
    std::free(pixels);
    return measured;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        std::printf("no X display (DISPLAY is not set): run through scripts/xvfb.sh\n");
        return 0;
    }
    // A home of its own, so that no desktop setting of the user reaches the dialog.
    const auto work =
        std::filesystem::temp_directory_path() / ("vesplin-dialog-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work / "home" / ".config");
    std::filesystem::create_directories(work / "runtime");
    std::filesystem::permissions(work / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (work / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "home" / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
    const std::string path = (work / "picture.jpg").string();
    {
        const std::vector<uint8_t> bytes = PictureJpeg();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<double> yardstick, dialog, yardstickCpu, dialogCpu;
    std::vector<Measured> details;
    // Alternating, so that a change of the machine's load meets both.
    for (int run = 0; run < runs; ++run) {
        const Measured plain = InFreshProcess([&] { return PlainDecodeFresh(path); });
        yardstick.push_back(plain.total);
        yardstickCpu.push_back(plain.cpu);
        const Measured m = InFreshProcess([&] { return ThroughTheDialog(path); });
        dialog.push_back(m.total);
        dialogCpu.push_back(m.cpu);
        details.push_back(m);
        std::printf(
            "run %d: plain decode %7.1f ms (CPU %7.1f) | Enter to painted %7.1f ms (CPU %7.1f; dialog "
            "answered %.1f, gone %.1f, "
            "paint began %.1f; Image1 paints before %d, of the JPEG %d, after %d)\n",
            run + 1, 1e3 * plain.total, 1e3 * plain.cpu, 1e3 * m.total, 1e3 * m.cpu, 1e3 * m.dialogAnswered,
            1e3 * m.dialogGone, 1e3 * m.paintBegan, m.paintsBefore, m.paintsOfJpeg, m.paintsAfter);
        std::fflush(stdout);
    }
    const double plain = Median(yardstick), through = Median(dialog);
    std::printf("\nmedian of %d fresh processes each:\n", runs);
    std::printf("  plain FLOAT decode into fresh memory (yardstick): %7.1f ms\n", 1e3 * plain);
    std::printf("  Enter in the open dialog to the painted picture:   %7.1f ms\n", 1e3 * through);
    std::printf("  the same in CPU time of the process:               %7.1f ms and %7.1f ms\n",
                1e3 * Median(yardstickCpu), 1e3 * Median(dialogCpu));
    std::printf("first load through the dialog / plain decode: %5.2f  (goal <= 1.1)\n", through / plain);
    std::printf("the same in CPU time:                         %5.2f\n",
                Median(dialogCpu) / Median(yardstickCpu));
    std::filesystem::remove_all(work);
    return 0;
}
