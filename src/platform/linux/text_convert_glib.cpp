#include "platform/linux/text_convert_glib.h"

#include <glib.h>

#include <cerrno>
#include <string_view>

namespace platform::gtk {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEuroSign = "\xE2\x82\xAC";
const GIConv kNoConverter = reinterpret_cast<GIConv>(-1);

std::string_view UpToZero(const std::string& text) { return std::string_view(text.c_str()); }

bool Within(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of the GB18030 sequence that begins bytes: 1 (ASCII), 2 (lead,
// trail) or 4 (lead, digit, lead, digit); 0 when no sequence begins there.
std::size_t SequenceLength(std::string_view bytes) {
  const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (at(0) < 0x80) return 1;
  if (!Within(at(0), 0x81, 0xFE) || bytes.size() < 2) return 0;
  if (Within(at(1), 0x40, 0x7E) || Within(at(1), 0x80, 0xFE)) return 2;
  if (bytes.size() >= 4 && Within(at(1), 0x30, 0x39) && Within(at(2), 0x81, 0xFE) &&
      Within(at(3), 0x30, 0x39)) {
    return 4;
  }
  return 0;
}

// Appends the UTF-8 of a run of whole sequences; gives how many of its bytes
// were converted, fewer than all where a sequence has no character.
std::size_t ConvertRun(GIConv converter, std::string_view run, std::string& utf8) {
  gchar* in = const_cast<gchar*>(run.data());
  gsize in_left = run.size();
  while (in_left > 0) {
    gchar buffer[4096];
    gchar* out = buffer;
    gsize out_left = sizeof buffer;
    const gsize result = g_iconv(converter, &in, &in_left, &out, &out_left);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    if (result == static_cast<gsize>(-1) && errno != E2BIG) break;
  }
  return run.size() - in_left;
}

std::optional<std::string> ConvertExactly(std::string_view text, const char* to, const char* from) {
  gsize written = 0;
  gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), to, from, nullptr,
                               &written, nullptr);
  if (!converted) return std::nullopt;
  std::string result(converted, written);
  g_free(converted);
  return result;
}

}  // namespace

std::string ToUtf8(const Text& text) {
  const std::string_view bytes = UpToZero(text);
  std::string utf8;
  GIConv converter = g_iconv_open("UTF-8", "GB18030");
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (end < bytes.size()) {
      const std::size_t length = SequenceLength(bytes.substr(end));
      if (length == 0) break;
      end += length;
    }
    if (end > at && converter != kNoConverter) {
      at += ConvertRun(converter, bytes.substr(at, end - at), utf8);
      if (at == end) continue;
    } else if (end > at && static_cast<unsigned char>(bytes[at]) < 0x80) {
      // Without a GB18030 converter in the C library, ASCII still shows.
      utf8 += bytes[at++];
      continue;
    }
    utf8 += bytes[at] == '\x80' ? kEuroSign : kReplacement;
    ++at;
  }
  if (converter != kNoConverter) g_iconv_close(converter);
  return utf8;
}

std::optional<std::string> PathToUtf8(const Text& path) {
  const std::string_view bytes = UpToZero(path);
  std::optional<std::string> utf8 = ConvertExactly(bytes, "UTF-8", "GB18030");
  if (!utf8 || ConvertExactly(*utf8, "GB18030", "UTF-8") != bytes) return std::nullopt;
  return utf8;
}

std::optional<Text> PathFromUtf8(const std::string& path) {
  const std::string_view utf8 = UpToZero(path);
  std::optional<Text> text = ConvertExactly(utf8, "GB18030", "UTF-8");
  if (!text || ConvertExactly(*text, "UTF-8", "GB18030") != utf8) return std::nullopt;
  return text;
}

}  // namespace platform::gtk
