/*
 * Draws a synthetic picture, encodes it in memory as a JPEG and keeps the bytes for the rest of
 * the process. A fatal libjpeg error jumps back into the encoder, which cleans up and returns no
 * bytes. That empty result is kept too, so later calls do not try again.
 */
#include "bench/Photograph.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace bench {

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

Bytes makePhotograph() {
    Bytes rgb(std::size_t(kWidth) * kHeight * 3);
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            auto* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
            // The third channel rises and falls with x + y: a sum of 100 gives 100, 255 and 256
            // both give 255, 511 gives 0.
            const int base[3] = {x * 200 / kWidth + 30, y * 180 / kHeight + 40,
                                 ((x + y) % 512 < 256 ? (x + y) % 256 : 255 - (x + y) % 256)};
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::clamp(base[c] + grain(noise), 0, 255));
        }
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Set before jpeg_create_compress, since that call can already fail and jump here.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        JSAMPROW row = &rgb[std::size_t(info.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

}  // namespace

void jpegFailed(j_common_ptr info) {
    // The cast relies on manager being the first member of JpegFailure.
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

const Bytes& photograph() {
    static const Bytes jpeg = makePhotograph();
    return jpeg;
}

}  // namespace bench
