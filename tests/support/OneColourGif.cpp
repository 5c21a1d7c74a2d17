#include "tests/support/OneColourGif.h"

#include <algorithm>

namespace support {

namespace {

// LZW codes written low bit first, in data sub-blocks of at most 255 bytes.
class GifCodeWriter {
  public:
    void write(unsigned code, int size) {
        bits_ |= std::uint64_t(code) << count_;
        count_ += size;
        while (count_ >= 8) {
            byte(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    std::string finish() {
        if (count_ > 0) byte(static_cast<char>(bits_ & 0xFF));
        flushBlock();
        return std::move(out_) + '\0';
    }

  private:
    void byte(char b) {
        block_ += b;
        if (block_.size() == 255) flushBlock();
    }
    void flushBlock() {
        if (block_.empty()) return;
        out_ += static_cast<char>(block_.size());
        out_ += block_;
        block_.clear();
    }
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::string block_;
    std::string out_;
};

}  // namespace

std::string oneColourGif(std::uint16_t width, std::uint16_t height) {
    auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // Header, screen of that size with a table of four colours, and one image filling it.
    std::string gif = "GIF89a" + le16(width) + le16(height) + std::string("\x81\0\0", 3);
    gif += std::string("\x20\x40\x80\0\0\0\0\0\0\0\0\0", 12);
    gif += "\x2C" + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
    constexpr unsigned kClear = 4, kEnd = 5, kFirstFree = 6;
    gif += '\x02';  // the smallest code size for four colours

    // Every pixel is colour 0: after each clear the table learns runs of 2, 3, 4, ... pixels
    // (code n + 4 for a run of n), and the coder sends runs of 1, 2, 3, ... pixels in turn.
    // The code size follows the decoder, which adds its entry one code later than the coder.
    GifCodeWriter codes;
    // The size of the k-th code after a clear: what the decoder's table holds by then needs.
    auto sizeOfCode = [](unsigned k) {
        const unsigned known = kFirstFree + (k >= 2 ? k - 2 : 0);
        int size = 3;
        while (size < 12 && known >= (1u << size)) ++size;
        return size;
    };
    std::uint64_t left = std::uint64_t(width) * height;
    constexpr unsigned kCodesPerTable = 4000;  // under the 4096 a table holds
    int clearSize = 3;
    unsigned k = 0;
    while (left > 0) {
        codes.write(kClear, clearSize);
        for (k = 1; k <= kCodesPerTable && left > 0; ++k) {
            const std::uint64_t run = std::min<std::uint64_t>(k, left);
            codes.write(run == 1 ? 0 : static_cast<unsigned>(run) + 4, sizeOfCode(k));
            left -= run;
        }
        clearSize = sizeOfCode(k);
    }
    codes.write(kEnd, sizeOfCode(k));
    gif += codes.finish();
    gif += ';';
    return gif;
}

}  // namespace support
