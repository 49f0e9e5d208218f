#include "platform/common/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>

namespace platform {

namespace {

constexpr png_uint_32 kMaxSide = 16384;

// Deflate never packs more than 1032 bytes into one: a file whose image data
// is smaller than that share of what its header claims cannot hold the image.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->size - reader->offset < length) png_error(png, "truncated PNG");
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
}

// The length of every IDAT chunk, as the chunks say, added up.
std::uint64_t ImageDataSize(const std::uint8_t* data, std::size_t size) {
  std::uint64_t total = 0;
  for (std::size_t at = 8; size - at >= 12;) {
    const std::uint32_t length = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                 std::uint32_t{data[at + 2]} << 8 | data[at + 3];
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) total += length;
    if (length > size - at - 12) break;
    at += 12 + std::size_t{length};
  }
  return total;
}

struct Layout {
  png_uint_32 width;
  png_uint_32 height;
  std::uint64_t packed_bytes;  // the pixels as the file packs them, before any filter byte
};

// libpng reports errors by a longjmp to the setjmp of the function that
// called it. The two functions that set one hold no C++ object and change no
// local after it, so the jump leaves nothing undefined behind.

// Reads up to the image data and asks for 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info, Reader* reader, Layout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  png_read_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  if (layout->width == 0 || layout->height == 0 || layout->width > kMaxSide ||
      layout->height > kMaxSide) {
    return false;
  }
  const std::uint64_t bits_per_row =
      std::uint64_t{layout->width} * png_get_channels(png, info) * png_get_bit_depth(png, info);
  layout->packed_bytes = (bits_per_row + 7) / 8 * layout->height;

  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == std::size_t{layout->width} * 4;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

class ReadStruct {
 public:
  ReadStruct() : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~ReadStruct() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  ReadStruct(const ReadStruct&) = delete;
  ReadStruct& operator=(const ReadStruct&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

bool Decode(Reader& reader, RgbaImage& image) {
  if (reader.size < 8 || png_sig_cmp(reader.data, 0, 8) != 0) return false;
  ReadStruct read;
  if (!read.png() || !read.info()) return false;
  Layout layout{};
  if (!ReadHeader(read.png(), read.info(), &reader, &layout)) return false;
  if (layout.packed_bytes > kMaxDeflateRatio * (ImageDataSize(reader.data, reader.size) + 1)) {
    return false;
  }

  RgbaImage decoded;
  std::vector<png_bytep> rows;
  // Up to a gigabyte for the largest image: a failed allocation is a failed
  // decoding like any other.
  try {
    decoded.pixels.resize(std::size_t{layout.width} * layout.height * 4);
    rows.resize(layout.height);
  } catch (const std::exception&) {
    return false;
  }
  for (png_uint_32 y = 0; y < layout.height; ++y) {
    rows[y] = decoded.pixels.data() + std::size_t{y} * layout.width * 4;
  }
  if (!ReadRows(read.png(), rows.data())) return false;
  decoded.width = static_cast<int>(layout.width);
  decoded.height = static_cast<int>(layout.height);
  image = std::move(decoded);
  return true;
}

}  // namespace

bool DecodePngBytes(const std::uint8_t* data, std::size_t size, RgbaImage& image) {
  image = RgbaImage{};
  Reader reader{data, size, 0};
  return Decode(reader, image);
}

// Read with stdio: the streams library would add most of a megabyte of
// locale code to the Windows executable for this one read.
bool DecodePngFile(const std::string& path, RgbaImage& image) {
  image = RgbaImage{};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  std::size_t got = 0;
  bool complete = true;
  try {
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
  } catch (const std::exception&) {
    complete = false;
  }
  complete = complete && !std::ferror(file);
  std::fclose(file);
  return complete && DecodePngBytes(bytes.data(), bytes.size(), image);
}

}  // namespace platform
