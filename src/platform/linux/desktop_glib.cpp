// The desktop on Linux: the XDG desktop directory, and a freedesktop launcher
// as the shortcut, made executable since desktops trust only such launchers.
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/common/desktop_entry.h"
#include "platform/common/file_replace.h"
#include "platform/common/path_parts.h"
#include "platform/common/shortcut_name.h"
#include "platform/common/user_dirs.h"
#include "platform/desktop.h"
#include "platform/linux/program_place.h"
#include "platform/linux/text_convert_glib.h"
#include "platform/linux/user_folders.h"

namespace platform {

namespace {

constexpr mode_t kLauncherMode = 0755;

// A launcher is text in UTF-8 and starts a program by its absolute path.
bool IsLauncherTarget(const std::string& program) {
  struct stat file {};
  return !program.empty() && program[0] == '/' &&
         g_utf8_validate(program.data(), static_cast<gssize>(program.size()), nullptr) &&
         stat(program.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
         access(program.c_str(), X_OK) == 0;
}

}  // namespace

// Empty, as for an unknown desktop, when the directory has no exact form in
// the system's text.
Text DesktopDirectory() {
  const std::string home = gtk::HomeDirectory();
  const std::string user_dirs = xdg::UserDirsFile(gtk::Environment("XDG_CONFIG_HOME"), home);
  std::optional<std::string> recorded;
  std::string contents;
  if (!user_dirs.empty() && files::ReadFile(user_dirs, contents) == files::ReadResult::kRead) {
    recorded = xdg::DesktopFromUserDirs(contents, home);
  }
  const std::string directory = xdg::DesktopDirectory(home, recorded);
  return gtk::PathFromUtf8(directory).value_or(Text());
}

// No launcher rather than a wrong one: none where the path is not absolute
// (the desktop is unknown) or has no exact form, and none for a target that
// is not a program file there (an unknown or removed program).
bool CreateShortcut(const Text& path, const Text& target) {
  const gtk::ProgramPlace running = gtk::RunningProgram();
  const Text file = shortcut::WithExtension(path.c_str(), '/', ".desktop");
  const std::optional<std::string> launcher_path = gtk::FileSystemPath(file, running);
  const std::optional<std::string> program = gtk::FileSystemPath(target, running);
  if (!launcher_path || launcher_path->empty() || (*launcher_path)[0] != '/' || !program ||
      !IsLauncherTarget(*program)) {
    return false;
  }
  const desktop_entry::Launcher launcher{
      gtk::ToUtf8(shortcut::TitleOf(file, '/')),
      *program,
      // The icon the program shows for itself, in assets/ beside it.
      DirectoryOf(*program, '/') + "/assets/icon.png",
  };
  return files::ReplaceFile(*launcher_path, desktop_entry::LauncherText(launcher), kLauncherMode);
}

}  // namespace platform
