// Where the running program is. The kernel names its file; the system names
// paths in its own text, in which the program's directory may have no exact
// form (a folder name that is not UTF-8).
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace platform::gtk {

struct ProgramPlace {
  std::string executable;  // as the file system names it
  Text path;               // the same in the system's text; empty when it has no exact form
};

ProgramPlace PlaceOf(const std::string& executable);
// From /proc/self/exe.
ProgramPlace RunningProgram();

// The executable's path from a link such as /proc/self/exe; empty when the
// link cannot be read. When an upgrade has replaced or removed the running
// file, the kernel adds " (deleted)" to the target: the path is then still the
// place the program was started from, whatever is there now.
std::string ExecutablePath(const char* link);

// The file-system path of one of the system's paths. The program's directory
// and the files directly in it are found where the program really is, so they
// work even where that directory has no exact form in the system's text; any
// other path converts exactly. Nothing when it cannot be converted exactly.
std::optional<std::string> FileSystemPath(const Text& path, const ProgramPlace& program);

}  // namespace platform::gtk
