#include "temporary_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void TemporaryFolder::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "tolvane-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = fs::canonical(pattern);
}

void TemporaryFolder::TearDown() {
  if (!dir_.empty()) fs::remove_all(dir_);
}

std::string TemporaryFolder::PathOf(const std::string& name) const {
  return (dir_ / name).string();
}

std::set<std::string> TemporaryFolder::Names() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
  return names;
}

void TemporaryFolder::Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string TemporaryFolder::Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
