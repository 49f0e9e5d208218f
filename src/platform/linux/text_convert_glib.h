// The system's texts are code page 936; GTK and Linux file names are UTF-8.
// GB18030 is a superset of code page 936 that covers all of Unicode, so file
// names round-trip without loss. Each text ends at its first zero byte, as it
// does for the system.
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace platform::gtk {

// For display, so it never fails: every character of the text, and U+FFFD for
// each byte that begins none (a lone trail byte, 0xFF, a lead byte whose
// sequence is broken or cut off at the end); reading goes on at the byte after
// it. 0x80 is the euro sign, as code page 936 has it.
std::string ToUtf8(const Text& text);

// For paths, which must name exactly the file they came from: the conversion,
// or nothing when there is none (an invalid byte, or a name that would not
// convert back to the same bytes).
std::optional<std::string> PathToUtf8(const Text& path);
std::optional<Text> PathFromUtf8(const std::string& path);

}  // namespace platform::gtk
