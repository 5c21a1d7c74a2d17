// Attaching a camera photograph to a support message: a 4000 x 3000 JPEG answered to the
// picker becomes its PNG representation and that becomes Base64 text in 64-character lines.
// The platform's path against the same work done directly with libjpeg-turbo and libpng,
// and with libjpeg-turbo and libspng (both at their fast compression level). Prints the
// ratio to the fastest pair and exits non-zero when the path is over the goal.
//
// And what it costs in memory: the support screen, driven as a member uses it, picks the
// photograph and sends it to a local sink that reads and drops the request. Every heap
// allocation of the process is counted (malloc and its kin are wrapped, below), and the peak
// of bytes in use over the screen's idle state is compared with the request body: while
// picking, and while sending (the kept attachment text counts there). Both must stay within
// three times the body. Sanitized builds replace malloc themselves: there the memory is not
// measured.
//
// And a picture of many megapixels in a small file (a GIF in one colour), picked the same
// way: the heap's peak over the idle screen stays within three times its decoded size, the
// decoded size of the largest picture taken counting for a larger one, which is refused.
// The process's peak resident size is shown beside it (run one case alone to read it).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <png.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/shell/StoredSettings.h"
#include "app/shop/SupportViewController.h"
#include "app/storyboards/Storyboards.h"
#include "bench/Photograph.h"
#include "bench/RatioReporter.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/OneColourGif.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/TestEnvironment.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ATTACHMENT_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define ATTACHMENT_BENCH_SANITIZED 1
#endif
#endif

// ---------------------------------------------------------------------------
// Heap bytes in use, and their peak, across every thread of the process.

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

[[maybe_unused]] void heapPeakAtLeast(long long bytes) {
    long long peak = heapPeak.load(std::memory_order_relaxed);
    while (bytes > peak &&
           !heapPeak.compare_exchange_weak(peak, bytes, std::memory_order_relaxed)) {
    }
}

// The peak starts again from what is in use now.
void restartHeapPeak() {
    heapPeak.store(heapInUse.load());
}

}  // namespace

#ifndef ATTACHMENT_BENCH_SANITIZED

#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

void* counted(void* pointer) {
    if (pointer) {
        const auto bytes = static_cast<long long>(malloc_usable_size(pointer));
        heapPeakAtLeast(heapInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    }
    return pointer;
}

void uncounted(void* pointer) {
    if (pointer)
        heapInUse.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)),
                            std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
    return counted(__libc_calloc(count, size));
}
void* realloc(void* pointer, std::size_t size) {
    const auto before = pointer ? static_cast<long long>(malloc_usable_size(pointer)) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (!moved) {
        if (size == 0) heapInUse.fetch_sub(before, std::memory_order_relaxed);  // freed
        return moved;
    }
    const auto bytes = static_cast<long long>(malloc_usable_size(moved));
    // While it moves, the old block and the new one are both in use.
    heapPeakAtLeast(heapInUse.load(std::memory_order_relaxed) + bytes);
    heapInUse.fetch_add(bytes - before, std::memory_order_relaxed);
    return moved;
}
void free(void* pointer) {
    uncounted(pointer);
    __libc_free(pointer);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* pointer = counted(__libc_memalign(alignment, size));
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}
void* valloc(std::size_t size) {
    return counted(__libc_memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size));
}
void* pvalloc(std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return counted(__libc_memalign(page, (size + page - 1) / page * page));
}
void* reallocarray(void* pointer, std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, count * size);
}
}

#endif  // ATTACHMENT_BENCH_SANITIZED

namespace {

constexpr double kAttachmentGoal = 1.2;  // times the fastest pair
using bench::Bytes;
using bench::photograph;

struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes data;
};

// libjpeg-turbo straight: the whole picture as 8-bit RGB (or grey) rows.
std::optional<Pixels> decodeWithLibjpegTurbo(const Bytes& jpeg) {
    jpeg_decompress_struct info{};
    bench::JpegFailure failure{};
    Pixels pixels;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = bench::jpegFailed;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    pixels.width = int(info.output_width);
    pixels.height = int(info.output_height);
    pixels.channels = info.output_components;
    pixels.data.resize(std::size_t(pixels.width) * pixels.height * pixels.channels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            &pixels.data[std::size_t(info.output_scanline) * pixels.width * pixels.channels];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

void benchAppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes encodeWithLibpng(const Pixels& pixels) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, benchAppendPng, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, pixels.width, pixels.height, 8,
                 pixels.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y)
        png_write_row(png, &pixels.data[std::size_t(y) * pixels.width * pixels.channels]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeWithLibspng(const Pixels& pixels) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(pixels.width);
    ihdr.height = std::uint32_t(pixels.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = pixels.channels == 3 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_GRAYSCALE;
    spng_set_ihdr(ctx.get(), &ihdr);
    if (spng_encode_image(ctx.get(), pixels.data.data(), pixels.data.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE))
        return {};
    std::size_t length = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> buffer(
        spng_get_png_buffer(ctx.get(), &length, &error), std::free);
    if (!buffer || error) return {};
    auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
    return Bytes(bytes, bytes + length);
}

std::string asAttachmentText(const Bytes& png) {
    return platform::base64::encode(
        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
        platform::base64::Lines::every64);
}

// What the support screen does with a picked photograph.
void AttachmentPath(benchmark::State& state) {
    for (auto _ : state) {
        auto picture = platform::Image::fromData(photograph());
        auto attachment = picture ? supportAttachment(*picture) : SupportAttachment{};
        if (!attachment.text) {
            state.SkipWithError("the photograph has no PNG representation");
            return;
        }
        benchmark::DoNotOptimize(attachment.text->data());
    }
}

template <Bytes (*encode)(const Pixels&)>
void DirectPair(benchmark::State& state) {
    for (auto _ : state) {
        auto pixels = decodeWithLibjpegTurbo(photograph());
        if (!pixels) {
            state.SkipWithError("libjpeg-turbo could not read the photograph");
            return;
        }
        const Bytes png = encode(*pixels);
        if (png.empty()) {
            state.SkipWithError("the PNG encoder failed");
            return;
        }
        auto text = asAttachmentText(png);
        benchmark::DoNotOptimize(text.data());
    }
}

// ---------------------------------------------------------------------------
// The memory of attaching and sending

// A local service that reads each request whole into a small buffer, drops it, notes the
// largest body, and answers every request with one good reply. It keeps nothing of what it
// reads, so the process's heap holds only what the application holds.
class Sink {
  public:
    Sink() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~Sink() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mutex_);
        for (int connection : connections_) shutdown(connection, SHUT_RDWR);
        for (auto& thread : threads_) thread.join();
        for (int connection : connections_) close(connection);
    }

    int port() const { return port_; }
    std::size_t largestBody() const { return largestBody_.load(); }

  private:
    void acceptAll() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::lock_guard lock(mutex_);
            connections_.push_back(connection);
            threads_.emplace_back([this, connection] { answerAll(connection); });
        }
    }

    // Requests one after another on a kept-alive connection, until it closes.
    void answerAll(int connection) {
        static constexpr std::string_view kReply =
            R"({"ok":"true","result":[],"result_count":"0","page_count":1,"result_table":[]})";
        char buffer[16384];
        std::size_t held = 0;
        for (;;) {
            // The head, up to its blank line.
            std::string_view head;
            while (head.empty()) {
                const std::string_view seen(buffer, held);
                if (auto end = seen.find("\r\n\r\n"); end != std::string_view::npos) {
                    head = seen.substr(0, end + 4);
                    break;
                }
                if (held == sizeof buffer) return;
                const auto got = recv(connection, buffer + held, sizeof buffer - held, 0);
                if (got <= 0) return;
                held += static_cast<std::size_t>(got);
            }
            std::size_t body = 0;
            for (std::string_view name : {"Content-Length: ", "content-length: "})
                if (auto at = head.find(name); at != std::string_view::npos)
                    body = std::strtoull(head.data() + at + name.size(), nullptr, 10);
            std::size_t extra = held - head.size();
            // The body, dropped as it comes.
            std::size_t dropped = std::min(extra, body);
            std::memmove(buffer, buffer + head.size() + dropped, extra - dropped);
            held = extra - dropped;
            while (dropped < body) {
                const auto got =
                    recv(connection, buffer, std::min(sizeof buffer, body - dropped), 0);
                if (got <= 0) return;
                dropped += static_cast<std::size_t>(got);
            }
            std::size_t largest = largestBody_.load();
            while (body > largest && !largestBody_.compare_exchange_weak(largest, body)) {
            }
            char answer[256];
            const int length =
                std::snprintf(answer, sizeof answer,
                              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: %zu\r\n\r\n%.*s",
                              kReply.size(), static_cast<int>(kReply.size()), kReply.data());
            if (send(connection, answer, static_cast<std::size_t>(length), MSG_NOSIGNAL) != length)
                return;
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> largestBody_{0};
};

Sink& sink() {
    static Sink instance;
    return instance;
}

constexpr double kMemoryGoal = 3.0;  // times the request body

struct MemoryFigures {
    double pickPeak = 0;  // bytes over the idle screen
    double sendPeak = 0;
    double body = 0;
};
std::vector<MemoryFigures> memoryFigures;

// The support tab with a picture picked from its album: made by `picture` once the heap's
// peak has been restarted, and the heap in use over the idle screen before it.
struct Picked {
    support::ScreenDriver screen;
    long long idle = 0;
};
template <typename MakePicture>
Picked pickOnSupportTab(MakePicture picture) {
    auto screen = support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "supportViewController"));
    screen.settle();
    screen.tap("btnAttachClick").tap("sheet/1");
    auto picker = screen.topController<platform::ImagePicker>();
    const long long idle = heapInUse.load();
    restartHeapPeak();
    picker->pick(picture());
    picker.reset();
    screen.settle();
    return {std::move(screen), idle};
}

// The support tab picks the photograph from the album and sends it; the heap's peak over the
// idle screen is read after each step.
[[maybe_unused]] void AttachmentMemory(benchmark::State& state) {
    for (auto _ : state) {
        auto [screen, idle] =
            pickOnSupportTab([] { return platform::Image::fromData(photograph()); });
        MemoryFigures figures;
        figures.pickPeak = double(heapPeak.load() - idle);
        restartHeapPeak();
        screen.tap("btnSendClick").settle();
        figures.sendPeak = double(heapPeak.load() - idle);
        figures.body = double(sink().largestBody());
        if (screen.text("toast") != "Your message has been send successfully!") {
            state.SkipWithError(("the message was not sent: " + screen.text("toast")).c_str());
            return;
        }
        memoryFigures.push_back(figures);
        state.counters["pick_x_body"] = figures.pickPeak / figures.body;
        state.counters["send_x_body"] = figures.sendPeak / figures.body;
    }
}

struct PictureFigures {
    std::string name;
    double pickPeak = 0;  // bytes over the idle screen
    double decoded = 0;   // bytes of the picture decoded, four a pixel
    double allowed = 0;   // the decoded size the goal is set against
    double maxRss = 0;    // the process's peak resident bytes after the pick
};
std::vector<PictureFigures> pictureFigures;

double peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

// The support tab picks a one-colour GIF of the case's size from the album.
[[maybe_unused]] void PickedPictureMemory(benchmark::State& state) {
    const auto width = static_cast<std::uint16_t>(state.range(0));
    const auto height = static_cast<std::uint16_t>(state.range(1));
    const std::string gif = support::oneColourGif(width, height);
    for (auto _ : state) {
        auto [screen, idle] = pickOnSupportTab([&gif] {
            return platform::Image::fromData(std::vector<std::uint8_t>(gif.begin(), gif.end()));
        });
        PictureFigures figures;
        figures.name = std::to_string(width) + "x" + std::to_string(height) + " GIF of " +
                       std::to_string(gif.size() / 1024) + " KiB";
        figures.pickPeak = double(heapPeak.load() - idle);
        const double pixels = double(width) * height;
        figures.decoded = 4 * pixels;
        figures.allowed = 4 * std::min(pixels, double(SupportViewController::kMaxAttachmentPixels));
        figures.maxRss = peakResidentBytes();
        pictureFigures.push_back(figures);
        state.counters["peak_MiB"] = figures.pickPeak / (1024.0 * 1024.0);
        state.counters["max_rss_MiB"] = figures.maxRss / (1024.0 * 1024.0);
        screen.wait(5);
    }
}

void LibjpegTurboLibpng(benchmark::State& state) {
    DirectPair<encodeWithLibpng>(state);
}
void LibjpegTurboLibspng(benchmark::State& state) {
    DirectPair<encodeWithLibspng>(state);
}

BENCHMARK(AttachmentPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibjpegTurboLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibjpegTurboLibspng)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifndef ATTACHMENT_BENCH_SANITIZED
BENCHMARK(AttachmentMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PickedPictureMemory)
    ->Args({8192, 8192})
    ->Args({8192, 4096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
#endif

// The process the screen runs in: its main loop on this thread, its scenes, a member signed in,
// and the service at the sink.
bool prepareSupportScreen() {
    if (sink().port() == 0) return false;
    support::testDataDir();  // the stored settings in a folder of their own
    const std::string base = "http://127.0.0.1:" + std::to_string(sink().port());
    setenv("MEMBER_APP_BASE_URL", base.c_str(), 1);
    platform::MainLoop::shared().adoptCurrentThread();
    registerStoryboards();
    StoredSettings::write("15", StoredSettings::userId);
    StoredSettings::write("tok", StoredSettings::token);
    return true;
}

// The worst of the runs against the goal; false when it is missed or nothing was measured.
bool reportMemory() {
#ifdef ATTACHMENT_BENCH_SANITIZED
    std::printf("%-12s not measured: a sanitizer replaces the allocator here\n", "memory");
    return true;
#else
    if (memoryFigures.empty() && pictureFigures.empty()) {
        std::printf("%-12s not judged: nothing was measured\n", "memory");
        return false;
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    bool ok = true;
    if (!memoryFigures.empty()) {
        // Every run sends the same photograph: the largest peaks against the smallest body.
        MemoryFigures worst = memoryFigures.front();
        for (const auto& f : memoryFigures) {
            worst.pickPeak = std::max(worst.pickPeak, f.pickPeak);
            worst.sendPeak = std::max(worst.sendPeak, f.sendPeak);
            worst.body = std::min(worst.body, f.body);
        }
        for (const auto& [what, peak] :
             {std::pair{"pick", worst.pickPeak}, std::pair{"send", worst.sendPeak}}) {
            const double ratio = peak / worst.body;
            ok = ok && ratio <= kMemoryGoal;
            std::printf(
                "%-12s %s peak %.1f MiB over the idle screen / body %.1f MiB = %.2fx "
                "(goal <= %.2fx): %s\n",
                "memory", what, peak / kMiB, worst.body / kMiB, ratio, kMemoryGoal,
                ratio <= kMemoryGoal ? "met" : "MISSED");
        }
    }
    // Each picture's worst run.
    std::vector<PictureFigures> worst;
    for (const auto& f : pictureFigures) {
        auto same = std::find_if(worst.begin(), worst.end(),
                                 [&](const PictureFigures& w) { return w.name == f.name; });
        if (same == worst.end())
            worst.push_back(f);
        else if (f.pickPeak / f.allowed > same->pickPeak / same->allowed)
            *same = f;
    }
    for (const auto& f : worst) {
        const double ratio = f.pickPeak / f.allowed;
        ok = ok && ratio <= kMemoryGoal;
        std::printf(
            "%-12s picked %s: peak %.1f MiB over the idle screen (decoded %.1f MiB, taken at "
            "most %.1f MiB) = %.2fx (goal <= %.2fx): %s; peak resident %.1f MiB\n",
            "memory", f.name.c_str(), f.pickPeak / kMiB, f.decoded / kMiB, f.allowed / kMiB, ratio,
            kMemoryGoal, ratio <= kMemoryGoal ? "met" : "MISSED", f.maxRss / kMiB);
    }
    return ok;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    auto args = bench::commandLine(argc, argv);
    if (photograph().empty()) {
        std::fprintf(stderr, "could not make the photograph\n");
        return 1;
    }
    if (!prepareSupportScreen()) {
        std::fprintf(stderr, "could not start the local sink\n");
        return 1;
    }
    const bench::Ratio attachment{"attachment",
                                  "AttachmentPath",
                                  {"LibjpegTurboLibpng", "LibjpegTurboLibspng"},
                                  "",
                                  kAttachmentGoal};
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!reporter.run(args, {attachment})) return 2;

    std::printf("\n");
    bool ok = reporter.failed.empty();
    ok = reporter.judge(attachment) && ok;
    ok = reportMemory() && ok;
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
