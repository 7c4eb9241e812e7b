/*
 * Decodes a PNG held in memory: a walk over the chunks takes the size and channel count from IHDR
 * and gathers the IDAT data, zlib inflates it, and each line's filter is then undone from top to
 * bottom. On failure the image may already hold the width and height.
 */
#include "support/png_pixels.h"

#include <zlib.h>

#include <cstdlib>

namespace zk {
namespace {

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended and setting the higher bits.
  // The bytes 00 00 01 2C give 300.
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Picks whichever of left, up and corner lies nearest to a + b - c. Ties go to a, then b, an order
// the encoder shares, so it must not change. For 10, 20 and 15 the estimate is 15 and c is taken.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

bool decodePng(std::string_view bytes, PngImage &image, std::string &failure) {
  if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) {
    failure = "no PNG signature";
    return false;
  }
  int channels = 0;
  std::string compressed;
  // The 12 bytes are a chunk's length, type and checksum, which surround its data.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::size_t length = bigEndian(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(data, 0));
      image.height = static_cast<int>(bigEndian(data, 4));
      const int depth = static_cast<std::uint8_t>(data[8]);
      const int colour = static_cast<std::uint8_t>(data[9]);
      const int interlace = static_cast<std::uint8_t>(data[12]);
      // Zero marks an unsupported colour type, and it is also the starting value, so the check
      // before inflating catches a file without IHDR.
      channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || interlace != 0) {
        failure = "not 8-bit RGB or RGBA without interlace";
        return false;
      }
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of a single zlib stream and can only be inflated once joined in
      // order.
      compressed.append(data);
    }
    at += 12 + length;
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
  // Each line has one filter byte before its pixels: 2 RGB pixels by 3 lines make (6 + 1) * 3 = 21
  // bytes.
  std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(image.height));
  uLongf size = static_cast<uLongf>(raw.size());
  if (channels == 0 ||
      uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      size != raw.size()) {
    failure = "no image data that inflates to the image's size";
    return false;
  }
  // The first line has nothing above it, and its filters count that as zeros.
  std::vector<unsigned char> previous(stride, 0);
  std::vector<unsigned char> row(stride);
  image.pixels.clear();
  for (int y = 0; y < image.height; ++y) {
    const unsigned char *line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    const int filter = line[0];
    for (std::size_t i = 0; i < stride; ++i) {
      // Filters work on bytes of the same channel, so left is one whole pixel back, taken from the
      // values already restored.
      const int left = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      const int up = previous[i];
      const int corner = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
      const int predictor = filter == 1   ? left
                            : filter == 2 ? up
                            : filter == 3 ? (left + up) / 2
                            : filter == 4 ? paeth(left, up, corner)
                                          : 0;
      // The sum is kept modulo 256, as filtering requires: 200 + 100 gives 44.
      row[i] = static_cast<unsigned char>(line[1 + i] + predictor);
    }
    for (int x = 0; x < image.width; ++x) {
      const unsigned char *p = row.data() + static_cast<std::size_t>(x) * channels;
      image.pixels.push_back({p[0], p[1], p[2]});
    }
    previous = row;
  }
  return true;
}

} // namespace zk
