// The pixels of a PNG file as rsvg-convert writes it: 8-bit RGB or RGBA,
// not interlaced. For tests that look at a rendered picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels; // row by row from the top; alpha dropped

  const Rgb &at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Decodes `bytes`; false with `failure` for anything else than the kinds above.
bool decodePng(std::string_view bytes, PngImage &image, std::string &failure);

} // namespace zk
