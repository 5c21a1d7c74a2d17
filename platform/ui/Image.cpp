#include "platform/ui/Image.h"

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/foundation/RegularFile.h"

namespace platform {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t be16(const Bytes& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 8) | b[at + 1];
}
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return (be16(b, at) << 16) | be16(b, at + 2);
}
std::uint32_t le16(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8);
}
std::uint32_t le24(const Bytes& b, std::size_t at) {
    return le16(b, at) | (std::uint32_t(b[at + 2]) << 16);
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

bool startsWith(const Bytes& b, std::initializer_list<std::uint8_t> prefix, std::size_t at = 0) {
    if (b.size() < at + prefix.size()) return false;
    std::size_t i = at;
    for (auto byte : prefix)
        if (b[i++] != byte) return false;
    return true;
}

struct Probe {
    Image::Format format;
    Size size;
};

// Recognises a picture by its signature and reads its dimensions from the header. A header
// cut short or with zero dimensions is not a picture.
std::optional<Probe> probe(const Bytes& b) {
    if (startsWith(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        if (b.size() < 24 || !startsWith(b, {'I', 'H', 'D', 'R'}, 12)) return std::nullopt;
        const auto w = be32(b, 16), h = be32(b, 20);
        if (w == 0 || h == 0) return std::nullopt;
        return Probe{Image::Format::png, {double(w), double(h)}};
    }
    if (startsWith(b, {0xFF, 0xD8, 0xFF})) {
        std::size_t at = 2;
        while (at + 4 <= b.size()) {
            if (b[at] != 0xFF) return std::nullopt;
            const std::uint8_t marker = b[at + 1];
            if (marker == 0xFF) {  // fill byte
                ++at;
                continue;
            }
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            const std::size_t length = be16(b, at + 2);
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (at + 9 > b.size()) return std::nullopt;
                const auto h = be16(b, at + 5), w = be16(b, at + 7);
                if (w == 0 || h == 0) return std::nullopt;
                return Probe{Image::Format::jpeg, {double(w), double(h)}};
            }
            if (length < 2) return std::nullopt;
            at += 2 + length;
        }
        return std::nullopt;
    }
    if (startsWith(b, {'G', 'I', 'F', '8', '7', 'a'}) ||
        startsWith(b, {'G', 'I', 'F', '8', '9', 'a'})) {
        if (b.size() < 10) return std::nullopt;
        const auto w = le16(b, 6), h = le16(b, 8);
        if (w == 0 || h == 0) return std::nullopt;
        return Probe{Image::Format::gif, {double(w), double(h)}};
    }
    if (startsWith(b, {'B', 'M'})) {
        if (b.size() < 26) return std::nullopt;
        const auto w = static_cast<std::int32_t>(le32(b, 18));
        const auto h = static_cast<std::int32_t>(le32(b, 22));
        if (w <= 0 || h == 0) return std::nullopt;
        return Probe{Image::Format::bmp, {double(w), double(std::abs(h))}};
    }
    if (startsWith(b, {'R', 'I', 'F', 'F'}) && startsWith(b, {'W', 'E', 'B', 'P'}, 8)) {
        if (b.size() < 30) return std::nullopt;
        double w = 0, h = 0;
        if (startsWith(b, {'V', 'P', '8', 'X'}, 12)) {
            w = le24(b, 24) + 1.0;
            h = le24(b, 27) + 1.0;
        } else if (startsWith(b, {'V', 'P', '8', 'L'}, 12)) {
            const auto bits = le32(b, 21);
            w = (bits & 0x3FFF) + 1.0;
            h = ((bits >> 14) & 0x3FFF) + 1.0;
        } else if (startsWith(b, {'V', 'P', '8', ' '}, 12)) {
            w = le16(b, 26) & 0x3FFF;
            h = le16(b, 28) & 0x3FFF;
        } else {
            return std::nullopt;
        }
        if (w == 0 || h == 0) return std::nullopt;
        return Probe{Image::Format::webp, {w, h}};
    }
    return std::nullopt;
}

const char* formatName(Image::Format format) {
    switch (format) {
        case Image::Format::asset:
            return "asset";
        case Image::Format::png:
            return "png";
        case Image::Format::jpeg:
            return "jpeg";
        case Image::Format::gif:
            return "gif";
        case Image::Format::bmp:
            return "bmp";
        case Image::Format::webp:
            return "webp";
    }
    return "?";
}

}  // namespace

Image::Image(Format format, std::string name, Size size, std::vector<std::uint8_t> data)
    : format_(format), name_(std::move(name)), size_(size), data_(std::move(data)) {}

std::shared_ptr<Image> Image::named(const std::string& name) {
    return std::make_shared<Image>(Format::asset, name, Size{}, Bytes{});
}

std::shared_ptr<Image> Image::fromData(std::vector<std::uint8_t> data, std::string name) {
    auto found = probe(data);
    if (!found) return nullptr;
    return std::make_shared<Image>(found->format, std::move(name), found->size, std::move(data));
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    std::string problem;
    auto data = readRegularFile<Bytes>(path, SIZE_MAX, problem);
    return data ? fromData(std::move(*data), path.filename().string()) : nullptr;
}

}  // namespace platform

namespace platform {

namespace {

// A picked photo is a phone camera's size at most; a larger header is refused rather than
// decoded into gigabytes.
constexpr double kMaxPixels = 64.0 * 1024 * 1024;

// Decoded rows of 8-bit samples: 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA) a pixel,
// held in the decoder's own buffer (stb_image) or in `samples` (libjpeg), never both.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes samples;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> decoded{nullptr, stbi_image_free};

    const std::uint8_t* rows() const { return decoded ? decoded.get() : samples.data(); }
};

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct ImageJpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void imageJpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ImageJpegFailure*>(info->err)->jump, 1);
}

void imageJpegIgnoreMessage(j_common_ptr) {}

// JPEG through libjpeg-turbo, as RGB or grey. None for a damaged picture or one in a colour
// space it does not turn into RGB (CMYK), which stb_image then tries.
bool decodeJpeg(const Bytes& data, DecodedPicture& picture) {
    jpeg_decompress_struct info{};
    ImageJpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = imageJpegFailed;
    failure.manager.output_message = imageJpegIgnoreMessage;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    if (double(info.image_width) * info.image_height > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.channels = info.output_components;
    const std::size_t stride = std::size_t(picture.width) * picture.channels;
    picture.samples.resize(stride * picture.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.samples.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// GIF (its first frame) and BMP, and JPEG that libjpeg-turbo leaves, through stb_image.
bool decodeOther(const Bytes& data, DecodedPicture& picture) {
    if (data.size() > INT_MAX) return false;
    const int length = static_cast<int>(data.size());
    // The size as this decoder reads the header, before it allocates anything for it.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data.data(), length, &width, &height, &channels) ||
        double(width) * height > kMaxPixels)
        return false;
    picture.decoded.reset(stbi_load_from_memory(data.data(), length, &picture.width,
                                                &picture.height, &picture.channels, 0));
    return picture.decoded != nullptr;  // damaged, or a format the decoder does not read
}

void imagePngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void imagePngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void imagePngIgnoreWarning(png_structp, png_const_charp) {}

// PNG through libpng at its fast compression level: of libpng and libspng, the one measured
// the quicker with a camera photograph (bench/AttachmentBench.cpp).
std::optional<Bytes> encodePng(const DecodedPicture& picture) {
    static constexpr int kColorTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                          PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    if (picture.channels < 1 || picture.channels > 4) return std::nullopt;
    const std::size_t stride = std::size_t(picture.width) * picture.channels;
    Bytes out;
    out.reserve(stride * std::size_t(picture.height) / 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, imagePngFailed,
                                              imagePngIgnoreWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, imagePngAppend, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, kColorTypes[picture.channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rows() + stride * std::size_t(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The bytes libpng reads from, in the order it asks; running out is a PNG cut short.
struct ImagePngSource {
    const Bytes* data;
    std::size_t at = 0;
};

void imagePngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<ImagePngSource*>(png_get_io_ptr(png));
    if (source->data->size() - source->at < length) png_error(png, "cut short");
    std::copy_n(source->data->data() + source->at, length, out);
    source->at += length;
}

// Whether a PNG decodes whole, every row of every pass and its end, one row in memory at a
// time: a header alone (a file cut short, a damaged stream) is no picture.
bool pngDecodesWhole(const Bytes& data) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, imagePngFailed,
                                             imagePngIgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Owned outside the frame that setjmp saves, so its state survives a failure's jump.
    auto row = std::make_unique<Bytes>();
    ImagePngSource source{&data};
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, imagePngRead);
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row->resize(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row->data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Image::pngData() const {
    if (isAsset() || size_.width * size_.height > kMaxPixels) return std::nullopt;
    if (format_ == Format::png) {
        if (!pngDecodesWhole(data_)) return std::nullopt;
        return data_;
    }
    DecodedPicture picture;
    const bool decoded =
        (format_ == Format::jpeg && decodeJpeg(data_, picture)) || decodeOther(data_, picture);
    if (!decoded) return std::nullopt;
    return encodePng(picture);
}

std::string Image::description() const {
    if (isAsset()) return name_;
    std::ostringstream out;
    out << formatName(format_) << " " << size_.width << "x" << size_.height;
    return out.str();
}

}  // namespace platform
