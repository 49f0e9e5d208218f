// The Linux backend's conversions: text for display always shows what it can,
// paths convert exactly or not at all. Plain literals here are code page 936.
#include "platform/linux/text_convert_glib.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_fixture.h"
#include "utf8_text.h"

namespace {

using platform::Text;
using platform::gtk::PathFromUtf8;
using platform::gtk::PathToUtf8;
using platform::gtk::ToUtf8;

struct DisplayCase {
  const char* name;
  Text text;
  std::u8string shown;
};

class DisplayText : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayText, ShowsEveryCharacterAndReplacesEachBadByte) {
  EXPECT_EQ(ToUtf8(GetParam().text), Utf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    TextConvert, DisplayText,
    ::testing::Values(
        DisplayCase{"empty", "", u8""},
        DisplayCase{"chinese_and_ascii", "新版本 V1.0.2.0 已发布！\r\n",
                    u8"新版本 V1.0.2.0 已发布！\r\n"},
        DisplayCase{"four_byte_sequence", "\x94\x39\xFC\x36", u8"😀"},
        DisplayCase{"euro_sign_of_code_page_936", "9.9\x80", u8"9.9€"},
        DisplayCase{"lone_ff", "新\xFF版", u8"新\uFFFD版"},
        DisplayCase{"lead_byte_then_ascii_is_read_again", "新\xD0 V1", u8"新\uFFFD V1"},
        DisplayCase{"lead_byte_then_ff", "\xD0\xFF新", u8"\uFFFD\uFFFD新"},
        DisplayCase{"lead_byte_cut_off_at_the_end", "新版\xB1", u8"新版\uFFFD"},
        DisplayCase{"four_byte_sequence_cut_off", "a\x94\x39\xFC", u8"a\uFFFD9\uFFFD"},
        DisplayCase{"four_byte_sequence_with_no_character", "\xFE\x39\xFE\x39z",
                    u8"\uFFFD9\uFFFD9z"},
        DisplayCase{"zero_byte_ends_the_text", Text("新\0版", 5), u8"新"},
        // A notice saved as UTF-8 reads as code page 936 does on Windows:
        // other characters, but all that are there, and its ASCII intact.
        DisplayCase{"utf8_file", Utf8(u8"新版本 V1.0"), u8"鏂扮増鏈\uFFFD V1.0"}),
    CaseName());

TEST(TextConvert, LongTextWithBadBytesKeepsEveryCharacter) {
  Text text;
  std::string shown;
  for (int i = 0; i < 3000; ++i) {
    text += "第九块\xFF";
    shown += Utf8(u8"第九块\uFFFD");
  }
  EXPECT_EQ(ToUtf8(text + "\x81"), shown + Utf8(u8"\uFFFD"));
}

struct PathCase {
  const char* name;
  Text path;
  std::optional<std::string> utf8;  // nullopt: no exact form
};

class PathToFileSystem : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathToFileSystem, ConvertsExactlyOrNotAtAll) {
  EXPECT_EQ(PathToUtf8(GetParam().path), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    TextConvert, PathToFileSystem,
    ::testing::Values(PathCase{"chinese", "/home/用户/桌面/Tolvane（九块九包邮购）.desktop",
                               Utf8(u8"/home/用户/桌面/Tolvane（九块九包邮购）.desktop")},
                      PathCase{"four_byte_sequence", "/tmp/\x94\x39\xFC\x36", Utf8(u8"/tmp/😀")},
                      PathCase{"empty", "", ""},
                      PathCase{"zero_byte_ends_it", Text("/a\0/b", 5), "/a"},
                      PathCase{"euro_byte", "/tmp/\x80", std::nullopt},
                      PathCase{"lone_ff", "/tmp/\xFF", std::nullopt},
                      PathCase{"lead_byte_then_slash", "/tmp/\xD0/x", std::nullopt},
                      PathCase{"lead_byte_at_the_end", "/tmp/\xD0", std::nullopt}),
    CaseName());

struct FileNameCase {
  const char* name;
  std::string utf8;
  std::optional<Text> text;  // nullopt: no exact form
};

class PathFromFileSystem : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PathFromFileSystem, ConvertsExactlyOrNotAtAllAndRoundTrips) {
  const std::optional<Text> text = PathFromUtf8(GetParam().utf8);
  EXPECT_EQ(text, GetParam().text);
  if (text) {
    EXPECT_EQ(PathToUtf8(*text), GetParam().utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TextConvert, PathFromFileSystem,
    ::testing::Values(FileNameCase{"chinese", Utf8(u8"/opt/九块九/tolvane"), "/opt/九块九/tolvane"},
                      FileNameCase{"beyond_code_page_936", Utf8(u8"/tmp/😀ə€"),
                                   "/tmp/\x94\x39\xFC\x36\x81\x30\xAC\x35\xA2\xE3"},
                      FileNameCase{"empty", "", ""},
                      FileNameCase{"latin1_name", "/home/caf\xE9/tolvane", std::nullopt},
                      FileNameCase{"overlong_slash", "/tmp/\xC0\xAF", std::nullopt},
                      FileNameCase{"surrogate", "/tmp/\xED\xA0\x80", std::nullopt},
                      FileNameCase{"cut_off_sequence", "/tmp/\xE6\x96", std::nullopt}),
    CaseName());

}  // namespace
