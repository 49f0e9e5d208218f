#include "platform/program_paths.h"

#include "platform/process.h"

namespace platform {

Text ProgramDirectory() { return DirectoryOf(ProgramPath(), PathSeparator()); }

Text ProgramFileName() { return FileNameOf(ProgramPath(), PathSeparator()); }

}  // namespace platform
