#include "platform/stores/bitmap.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>

#include "base/files.h"

namespace platform {
namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jump_out(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(error->jump, 1);
}

void silent(j_common_ptr) {}

// The smallest DCT scale (n/8) at which the picture still covers the size wanted, so what is
// left to do is a shrink by less than half.
unsigned dct_scale(int width, int height, int want_width, int want_height) {
  for (unsigned n = 1; n < 8; ++n) {
    long w = (static_cast<long>(width) * n + 7) / 8;
    long h = (static_cast<long>(height) * n + 7) / 8;
    if (w >= want_width && h >= want_height) return n;
  }
  return 8;
}

// Decodes the JPEG in memory, scaled by the DCT so that it still covers the target fit;
// no C++ object with a destructor lives across the long jump.
bool decode_jpeg(const std::string& data, std::optional<std::pair<int, int>> target, RgbBitmap& out) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_out;
  error.manager.output_message = silent;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  if (target) {
    auto [w, h] = aspect_fit(static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                             target->first, target->second);
    info.scale_num = dct_scale(static_cast<int>(info.image_width), static_cast<int>(info.image_height), w, h);
    info.scale_denom = 8;
  }
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<RgbBitmap> decode_png(const std::string& data) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbBitmap out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// Bilinear resampling; the DCT scaling leaves it less than a halving, where it keeps detail.
RgbBitmap resized(const RgbBitmap& from, int width, int height) {
  if (from.width == width && from.height == height) return from;
  RgbBitmap to{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  const double sx = static_cast<double>(from.width) / width;
  const double sy = static_cast<double>(from.height) / height;
  std::vector<int> x0(width), x1(width);
  std::vector<int> wx(width);  // weight of x1, in 1/256
  for (int x = 0; x < width; ++x) {
    double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
    x0[x] = std::min(static_cast<int>(fx), from.width - 1);
    x1[x] = std::min(x0[x] + 1, from.width - 1);
    wx[x] = static_cast<int>((fx - x0[x]) * 256);
  }
  for (int y = 0; y < height; ++y) {
    double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
    int y0 = std::min(static_cast<int>(fy), from.height - 1);
    int y1 = std::min(y0 + 1, from.height - 1);
    int wy = static_cast<int>((fy - y0) * 256);
    const std::uint8_t* r0 = from.rgb.data() + static_cast<std::size_t>(y0) * from.width * 3;
    const std::uint8_t* r1 = from.rgb.data() + static_cast<std::size_t>(y1) * from.width * 3;
    std::uint8_t* out = to.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int top = r0[x0[x] * 3 + c] * (256 - wx[x]) + r0[x1[x] * 3 + c] * wx[x];
        int bottom = r1[x0[x] * 3 + c] * (256 - wx[x]) + r1[x1[x] * 3 + c] * wx[x];
        out[x * 3 + c] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + (1 << 15)) >> 16);
      }
    }
  }
  return to;
}

bool is_jpeg(const std::string& data) { return data.size() > 3 && data.compare(0, 3, "\xFF\xD8\xFF") == 0; }
bool is_png(const std::string& data) { return data.size() > 8 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

std::optional<RgbBitmap> decoded(const std::filesystem::path& file, std::optional<std::pair<int, int>> target) {
  auto data = base::files::read(file);
  if (!data) return std::nullopt;
  std::optional<RgbBitmap> picture;
  if (is_jpeg(*data)) {
    RgbBitmap out;
    if (decode_jpeg(*data, target, out)) picture = std::move(out);
  } else if (is_png(*data)) {
    picture = decode_png(*data);
  }
  if (!picture || !target) return picture;
  auto [w, h] = aspect_fit(picture->width, picture->height, target->first, target->second);
  return resized(*picture, w, h);
}

}  // namespace

std::pair<int, int> aspect_fit(int width, int height, int target_width, int target_height) {
  if (width <= target_width && height <= target_height) return {width, height};
  double scale = std::min(static_cast<double>(target_width) / width, static_cast<double>(target_height) / height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

std::optional<RgbBitmap> decode_fitting(const std::filesystem::path& file, int target_width, int target_height) {
  return decoded(file, std::pair{target_width, target_height});
}

std::optional<RgbBitmap> decode(const std::filesystem::path& file) { return decoded(file, std::nullopt); }

std::optional<std::string> jpeg_representation(const RgbBitmap& bitmap, double compressionFactor) {
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgb.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 3) {
    return std::nullopt;
  }
  jpeg_compress_struct info;
  JpegError error;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_out;
  error.manager.output_message = silent;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(bitmap.width);
  info.image_height = static_cast<JDIMENSION>(bitmap.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, static_cast<int>(std::lround(std::clamp(compressionFactor, 0.0, 1.0) * 100)), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(bitmap.rgb.data() + static_cast<std::size_t>(info.next_scanline) * bitmap.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::optional<std::string> png_representation(const RgbBitmap& bitmap) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, bitmap.rgb.data(), 0, nullptr)) return std::nullopt;
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, bitmap.rgb.data(), 0, nullptr)) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace platform
