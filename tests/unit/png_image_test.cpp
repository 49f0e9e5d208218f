// PNG decoding: the formats the images come in, and broken or lying files
// that must fail cleanly (under the sanitizers: no leak, no stray jump).
#include "platform/common/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::DecodePngBytes;
using platform::RgbaImage;

void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out,
               static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Compressed(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  return packed;
}

struct Png {
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t bit_depth;
  std::uint8_t colour_type;  // 0 grey, 2 RGB, 6 RGBA
  Bytes rows;                // each row: filter byte 0, then the samples
  bool corrupt_idat_crc = false;
  bool rows_as_data = false;  // rows go into IDAT as they are, not compressed

  Bytes File() const {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {bit_depth, colour_type, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", rows_as_data ? rows : Compressed(rows));
    if (corrupt_idat_crc) file[file.size() - 1] ^= 0xFF;
    PutChunk(file, "IEND", {});
    return file;
  }
};

RgbaImage Decoded(const Bytes& file, bool expect_ok = true) {
  RgbaImage image;
  image.width = 99;  // a failure must leave it empty
  EXPECT_EQ(DecodePngBytes(file.data(), file.size(), image), expect_ok);
  return image;
}

TEST(PngImage, RgbGainsOpaqueAlpha) {
  const Png png{2, 1, 8, 2, {0, 10, 20, 30, 40, 50, 60}};
  const RgbaImage image = Decoded(png.File());
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.pixels, (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(PngImage, SixteenBitGreyBecomesEightBitRgba) {
  const Png png{1, 2, 16, 0, {0, 0x12, 0x34, 0, 0xFF, 0xFF}};
  const RgbaImage image = Decoded(png.File());
  EXPECT_EQ(image.pixels, (Bytes{0x12, 0x12, 0x12, 255, 0xFF, 0xFF, 0xFF, 255}));
}

TEST(PngImage, RgbaKeepsItsAlpha) {
  const Png png{1, 1, 8, 6, {0, 1, 2, 3, 4}};
  EXPECT_EQ(Decoded(png.File()).pixels, (Bytes{1, 2, 3, 4}));
}

struct BrokenCase {
  const char* name;
  Bytes file;
};

Bytes Cut(Bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

const Png kGood{4, 4, 8, 6, Bytes(4 * (1 + 16), 0)};
// The header and the first bytes of the image data: libpng fails inside the
// rows, after the pixels have been allocated.
const std::size_t kIntoTheData = 8 + 25 + 8 + 4;

TEST(PngImage, TheFileTheBrokenOnesComeFromIsGood) {
  EXPECT_EQ(Decoded(kGood.File()).pixels, Bytes(4 * 4 * 4, 0));
}

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, FailsAndLeavesTheImageEmpty) {
  const RgbaImage image = Decoded(GetParam().file, false);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_TRUE(image.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    PngImage, BrokenFile,
    ::testing::Values(
        BrokenCase{"empty", {}}, BrokenCase{"not_a_png", Bytes(64, 'x')},
        BrokenCase{"signature_only", Cut(kGood.File(), 8)},
        BrokenCase{"cut_in_the_header", Cut(kGood.File(), 20)},
        BrokenCase{"cut_in_the_data", Cut(kGood.File(), kIntoTheData)},
        BrokenCase{"bad_data_checksum", Png{4, 4, 8, 6, Bytes(4 * 17, 0), true}.File()},
        BrokenCase{"data_not_deflate", Png{4, 4, 8, 6, Bytes(68, 0xFF), false, true}.File()},
        BrokenCase{"bad_row_filter", Png{4, 4, 8, 6, Bytes(68, 7)}.File()},
        BrokenCase{"zero_width", Png{0, 1, 8, 2, {0}}.File()},
        BrokenCase{"wider_than_the_limit", Png{16385, 1, 8, 0, Bytes(16386, 0)}.File()},
        // A few bytes that claim a gigabyte of pixels: refused before any
        // memory is taken for them.
        BrokenCase{"huge_size_claimed_by_a_small_file",
                   Png{16384, 16384, 8, 6, {0, 1, 2, 3, 4}}.File()}),
    CaseName());

TEST(PngImage, MissingFileFails) {
  RgbaImage image;
  EXPECT_FALSE(platform::DecodePngFile("/nonexistent/tile.png", image));
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
