// Attaching a camera photograph to a support message: a 4000 x 3000 JPEG answered to the
// picker becomes its PNG representation and that becomes Base64 text in 64-character lines.
// The platform's path against the same work done directly with libjpeg-turbo and libpng,
// and with libjpeg-turbo and libspng (both at their fast compression level). Prints the
// ratio to the fastest pair and exits non-zero when the path is over the goal.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <spng.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/shop/SupportViewController.h"
#include "bench/Photograph.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/Image.h"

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
        auto text = picture ? supportAttachmentText(*picture) : std::nullopt;
        if (!text) {
            state.SkipWithError("the photograph has no PNG representation");
            return;
        }
        benchmark::DoNotOptimize(text->data());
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

void LibjpegTurboLibpng(benchmark::State& state) {
    DirectPair<encodeWithLibpng>(state);
}
void LibjpegTurboLibspng(benchmark::State& state) {
    DirectPair<encodeWithLibspng>(state);
}

BENCHMARK(AttachmentPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibjpegTurboLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibjpegTurboLibspng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    auto args = bench::withDefaults(argc, argv);
    if (photograph().empty()) {
        std::fprintf(stderr, "could not make the photograph\n");
        return 1;
    }
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!bench::runBenchmarks(args, reporter)) return 2;

    std::printf("\n");
    bool ok = reporter.failed.empty();
    const auto ours = reporter.median("AttachmentPath");
    std::optional<double> fastest;
    std::string fastestName;
    for (const char* pair : {"LibjpegTurboLibpng", "LibjpegTurboLibspng"}) {
        const auto time = reporter.median(pair);
        if (time && (!fastest || *time < *fastest)) {
            fastest = time;
            fastestName = pair;
        }
    }
    if (ours && fastest) {
        const double ratio = *ours / *fastest;
        ok = ok && ratio <= kAttachmentGoal;
        std::printf("%-12s AttachmentPath %.1f ms / %s %.1f ms = %.2fx (goal <= %.2fx): %s\n",
                    "attachment", *ours * 1e3, fastestName.c_str(), *fastest * 1e3, ratio,
                    kAttachmentGoal, ratio <= kAttachmentGoal ? "met" : "MISSED");
    } else {
        std::printf("%-12s not judged: the path and a pair were not both measured\n", "attachment");
        ok = ok && !ours && !fastest;
    }
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
