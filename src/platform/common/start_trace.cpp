#include "platform/start_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::FILE* TraceFile() {
  static std::FILE* const file = []() -> std::FILE* {
    const char* path = std::getenv("TOLVANE_START_TRACE");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

}  // namespace

bool StartTraceOn() { return TraceFile() != nullptr; }

void TraceStart(const char* moment) {
  std::FILE* file = TraceFile();
  if (!file) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(file, "%.6f %s\n", std::chrono::duration<double>(now).count(), moment);
  // Written at once: the benchmark ends the program with a kill.
  std::fflush(file);
}

}  // namespace platform
