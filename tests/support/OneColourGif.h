#pragma once

#include <cstdint>
#include <string>

namespace support {

// A GIF of the given size in one colour, LZW-coded as a real encoder codes it: a picture of
// many megapixels in a file of a few kilobytes, which decodes whole.
std::string oneColourGif(std::uint16_t width, std::uint16_t height);

}  // namespace support
