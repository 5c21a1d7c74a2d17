#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

// A picture: either a named asset of the application or decoded picture data (a remote
// picture, a picked photo). Immutable; shared freely, also across threads.
class Image {
  public:
    enum class Format { asset, png, jpeg, gif, bmp, webp };

    // The asset of that name. Assets are resources outside the program: the image carries
    // its name only (the display shows it), with an empty size. Never null.
    static std::shared_ptr<Image> named(const std::string& name);
    // Picture data (PNG, JPEG, GIF, BMP or WebP, recognised by its signature and header),
    // with the name of the file it came from, if any. Null when the bytes are not a picture.
    static std::shared_ptr<Image> fromData(std::vector<std::uint8_t> data, std::string name = {});
    // The whole file read as picture data; null when unreadable or not a picture.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);

    Format format() const { return format_; }
    bool isAsset() const { return format_ == Format::asset; }
    // The asset name; for picture data, the file name it came from (empty when none).
    const std::string& name() const { return name_; }
    // Size in points as the picture's header gives it (zero for assets).
    Size size() const { return size_; }
    // The original bytes (empty for assets).
    const std::vector<std::uint8_t>& data() const { return data_; }

    // The PNG representation: the bytes themselves for a PNG picture that decodes whole, the
    // decoded picture written as PNG for JPEG, GIF (its first frame) and BMP. Assets, WebP
    // pictures, pictures larger than a camera's (64 megapixels) and pictures that cannot be
    // decoded (a file cut short) have none.
    std::optional<std::vector<std::uint8_t>> pngData() const;

    // A short description for the display: the asset name, or "FORMAT WxH".
    std::string description() const;

    Image(Format format, std::string name, Size size, std::vector<std::uint8_t> data);

  private:
    Format format_;
    std::string name_;
    Size size_;
    std::vector<std::uint8_t> data_;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace platform
