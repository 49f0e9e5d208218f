// A folder of each test's own under the system's temporary folder, removed
// with all it holds when the test ends, and the files the test puts there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

class TemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string PathOf(const std::string& name) const;
  // The names of what the folder holds, without what its folders hold.
  std::set<std::string> Names() const;

  // A file's bytes, written or read whole.
  static void Put(const std::string& path, const std::string& bytes);
  static std::string Get(const std::string& path);

  // Without links: the kernel names an open file by its real path.
  std::filesystem::path dir_;
};
