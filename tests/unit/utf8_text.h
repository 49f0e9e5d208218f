// UTF-8 text in tests whose plain literals are compiled to code page 936:
// Linux file names and the desktop's files are UTF-8 whatever the program's
// own texts are.
#pragma once

#include <string>
#include <string_view>

inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }
