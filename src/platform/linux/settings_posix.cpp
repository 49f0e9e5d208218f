// Settings files with the Windows private-profile semantics, by our own reader
// and writer: the bytes stay code page 936, only the file name becomes UTF-8.
// A file beside an installed program (a directory the user cannot write to)
// is kept in $XDG_CONFIG_HOME/tolvane instead.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/common/path_parts.h"
#include "platform/common/profile_store.h"
#include "platform/common/settings_place.h"
#include "platform/linux/program_place.h"
#include "platform/linux/user_folders.h"
#include "platform/settings.h"

namespace platform {

namespace {

// A text ends at its first zero byte, as it does for the Windows functions.
std::string UpToZero(const Text& text) { return std::string(text.c_str()); }

std::string UserFolder() {
  const std::string config = gtk::ConfigHome();
  if (config.empty()) return config;
  return config.back() == '/' ? config + "tolvane" : config + "/tolvane";
}

struct SettingsPlace {
  std::string path;  // where the settings really go
  bool moved;        // to the user's folder, which may still have to be made
};

// Nothing for a file whose name has no exact form in the file system: no
// other file stands in for it.
std::optional<SettingsPlace> PlaceOf(const Text& file) {
  const gtk::ProgramPlace program = gtk::RunningProgram();
  const std::optional<std::string> given = gtk::FileSystemPath(file, program);
  if (!given) return std::nullopt;
  const std::string directory = DirectoryOf(program.executable, '/');
  // The whole file is replaced through a new one beside it, so it is the
  // directory that has to be writable, not the file.
  const bool writable = access(directory.empty() ? "/" : directory.c_str(), W_OK) == 0;
  std::string path = settings_place::SettingsFile(*given, directory, writable, UserFolder(), '/');
  const bool moved = path != *given;
  return SettingsPlace{std::move(path), moved};
}

// Each missing folder of path, made private to the user as the XDG base
// directory rules ask.
bool MakeFolders(const std::string& path) {
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

Text ReadSetting(const Text& file, const Text& section, const Text& key) {
  const std::optional<SettingsPlace> place = PlaceOf(file);
  if (!place) return Text();
  return profile::ReadFromFile(place->path, UpToZero(section), UpToZero(key));
}

bool WriteSetting(const Text& file, const Text& section, const Text& key, const Text& value) {
  const std::optional<SettingsPlace> place = PlaceOf(file);
  if (!place || (place->moved && !MakeFolders(place->path))) return false;
  return profile::WriteToFile(place->path, UpToZero(section), UpToZero(key), UpToZero(value));
}

}  // namespace platform
