#include "platform/linux/program_place.h"
#include "platform/common/path_parts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/linux/text_convert_glib.h"

namespace platform::gtk {

namespace {

std::string ReadLink(const char* link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(link, target.data(), target.size());
    if (length < 0) return std::string();
    // A target that fills the buffer may have been cut.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool SameFile(const char* first, const char* second) {
  struct stat a {};
  struct stat b {};
  return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

std::string ExecutablePath(const char* link) {
  std::string target = ReadLink(link);
  constexpr std::string_view kDeleted = " (deleted)";
  // A file that is really named so is the one running.
  if (!target.ends_with(kDeleted) || SameFile(link, target.c_str())) return target;
  target.resize(target.size() - kDeleted.size());
  return target;
}

ProgramPlace PlaceOf(const std::string& executable) {
  return {executable, PathFromUtf8(executable).value_or(Text())};
}

ProgramPlace RunningProgram() { return PlaceOf(ExecutablePath("/proc/self/exe")); }

std::optional<std::string> FileSystemPath(const Text& path, const ProgramPlace& program) {
  const std::string_view text(path.c_str());
  const std::string_view directory_text = DirectoryOf(std::string_view(program.path), '/');
  if (text.starts_with(directory_text)) {
    const std::string_view rest = text.substr(directory_text.size());
    if (rest.empty() || (rest[0] == '/' && rest.find('/', 1) == std::string_view::npos)) {
      const std::optional<std::string> name = PathToUtf8(Text(rest));
      if (!name) return std::nullopt;
      return DirectoryOf(program.executable, '/') + *name;
    }
  }
  return PathToUtf8(path);
}

}  // namespace platform::gtk
