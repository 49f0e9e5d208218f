// A path's directory and file name, cut at its last separator: narrow or wide
// text, an owned string or a view into one.
#pragma once

namespace platform {

// Without the separator; empty for a path that has none.
template <typename String>
String DirectoryOf(const String& path, typename String::value_type separator) {
  const auto cut = path.rfind(separator);
  return cut == String::npos ? String() : String(path.substr(0, cut));
}

// The whole path for a path that has no separator.
template <typename String>
String FileNameOf(const String& path, typename String::value_type separator) {
  const auto cut = path.rfind(separator);
  return cut == String::npos ? path : String(path.substr(cut + 1));
}

}  // namespace platform
