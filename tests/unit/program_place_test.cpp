// Where the running program is: the kernel's name for a file that an upgrade
// replaced or removed, and the system's paths found in the file system.
#include "platform/linux/program_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "temporary_folder.h"
#include "test_fixture.h"
#include "utf8_text.h"

namespace {

using platform::Text;
using platform::gtk::ExecutablePath;
using platform::gtk::FileSystemPath;
using platform::gtk::PlaceOf;
using platform::gtk::ProgramPlace;

// A file held open, named by the kernel in /proc/self/fd as it names the
// running executable in /proc/self/exe.
class OpenFile : public TemporaryFolder {
 protected:
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    TemporaryFolder::TearDown();
  }

  std::string Make(const char* name) {
    const std::string path = PathOf(name);
    Put(path, "program");
    return path;
  }
  void Open(const std::string& path) { fd_ = open(path.c_str(), O_RDONLY); }
  std::string Link() const { return "/proc/self/fd/" + std::to_string(fd_); }

  int fd_ = -1;
};

TEST_F(OpenFile, IsNamedByItsPath) {
  const std::string path = Make("tolvane");
  Open(path);
  EXPECT_EQ(ExecutablePath(Link().c_str()), path);
}

TEST_F(OpenFile, ReplacedByAnUpgradeIsStillNamedByItsPlace) {
  const std::string path = Make("tolvane");
  Open(path);
  ASSERT_EQ(unlink(path.c_str()), 0);
  Make("tolvane");
  EXPECT_EQ(ExecutablePath(Link().c_str()), path);
}

TEST_F(OpenFile, RemovedIsStillNamedByItsPlace) {
  const std::string path = Make("tolvane");
  Open(path);
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(ExecutablePath(Link().c_str()), path);
}

TEST_F(OpenFile, ReallyNamedDeletedKeepsItsName) {
  const std::string path = Make("tolvane (deleted)");
  Open(path);
  EXPECT_EQ(ExecutablePath(Link().c_str()), path);
}

TEST(ProgramPlace, UnreadableLinkGivesNothing) {
  EXPECT_EQ(ExecutablePath("/proc/self/fd/-1"), "");
}

struct PathCase {
  const char* name;
  Text path;
  std::optional<std::string> file_system_path;  // nullopt: none
};

// A program whose folder name is not UTF-8: the system knows no path for it.
const ProgramPlace kLatin1Program = PlaceOf("/home/caf\xE9/tolvane");
const ProgramPlace kChineseProgram = PlaceOf(Utf8(u8"/opt/九块九/tolvane"));

class Latin1Program : public ::testing::TestWithParam<PathCase> {};

TEST_P(Latin1Program, FindsItsOwnFilesWhereItReallyIs) {
  EXPECT_EQ(FileSystemPath(GetParam().path, kLatin1Program), GetParam().file_system_path);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramPlace, Latin1Program,
    ::testing::Values(PathCase{"its_directory", "", "/home/caf\xE9"},
                      PathCase{"settings_beside_it", "/pz.ini", "/home/caf\xE9/pz.ini"},
                      PathCase{"its_unknown_file_name_gives_its_folder", "/", "/home/caf\xE9/"},
                      PathCase{"deeper_paths_are_not_its_own", "/etc/pz.ini", "/etc/pz.ini"},
                      PathCase{"relative_path", "Tolvane.desktop", "Tolvane.desktop"},
                      PathCase{"no_exact_form", "/pz\xFF.ini", std::nullopt}),
    CaseName());

class ChineseProgram : public ::testing::TestWithParam<PathCase> {};

TEST_P(ChineseProgram, ConvertsPathsExactly) {
  EXPECT_EQ(FileSystemPath(GetParam().path, kChineseProgram), GetParam().file_system_path);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramPlace, ChineseProgram,
    ::testing::Values(
        PathCase{"its_path", "/opt/九块九/tolvane", Utf8(u8"/opt/九块九/tolvane")},
        PathCase{"settings_beside_it", "/opt/九块九/pz.ini", Utf8(u8"/opt/九块九/pz.ini")},
        PathCase{"desktop", "/home/用户/桌面/九.desktop", Utf8(u8"/home/用户/桌面/九.desktop")},
        PathCase{"a_file_named_like_its_folder", "/opt/九块九x", Utf8(u8"/opt/九块九x")},
        PathCase{"no_exact_form", "/opt/九块九/\x80", std::nullopt}),
    CaseName());

TEST(ProgramPlace, TheSystemNamesAProgramOnlyByAnExactPath) {
  EXPECT_EQ(kLatin1Program.path, "");
  EXPECT_EQ(kChineseProgram.path, "/opt/九块九/tolvane");
}

}  // namespace
