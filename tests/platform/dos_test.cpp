#include "platform/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own, as the program's current folder.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("dos_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    pc::testing::ResetMachine();
  }
  void TearDown() override {
    pc::CloseFiles();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void Make(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string ReadAll(const std::string& name) {
    const pc::FileHandle file = pc::OpenFile(name);
    std::uint8_t buffer[64] = {};
    const std::uint16_t count = pc::BlockRead(file, buffer, sizeof buffer);
    return std::string(reinterpret_cast<char*>(buffer), count);
  }
  fs::path home_, dir_;
};

TEST_F(DosFiles, OnlyRegularFilesOrLinksToThemAreFound) {
  const struct {
    const char* kind;
    void (*make)();
    bool found;
  } cases[] = {
      {"regular file", [] { Make("LANDSCAP.DTA", "x"); }, true},
      {"link to a file",
       [] {
         Make("real", "x");
         fs::create_symlink("real", "landscap.dta");
       },
       true},
      {"directory", [] { fs::create_directory("LANDSCAP.DTA"); }, false},
      {"fifo", [] { mkfifo("landscap.dta", 0600); }, false},
      {"dangling link", [] { fs::create_symlink("nowhere", "LANDSCAP.DTA"); }, false},
      {"link to a directory",
       [] {
         fs::create_directory("d");
         fs::create_symlink("d", "landscap.dta");
       },
       false},
  };
  for (const auto& c : cases) {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.make();
    EXPECT_EQ(pc::FindFirst("landscap.dta") == pc::kDosOk, c.found) << c.kind;
  }
}

TEST_F(DosFiles, NamesMatchInAnyCasePreferringCapitalsThenSmallLetters) {
  Make("LandScap.Dta", "mixed");
  EXPECT_EQ(ReadAll("landscap.dta"), "mixed");
  Make("landscap.dta", "small");
  EXPECT_EQ(ReadAll("landscap.dta"), "small");
  Make("LANDSCAP.DTA", "capitals");
  EXPECT_EQ(ReadAll("landscap.dta"), "capitals");
}

TEST_F(DosFiles, ReadOnlyFilesOpenAndShortReadsAreNoError) {
  Make("LANDSCAP.DTA", "abc");
  fs::permissions("LANDSCAP.DTA", fs::perms::owner_read);
  const pc::FileHandle file = pc::OpenFile("landscap.dta");
  EXPECT_EQ(pc::FileSize(file), 3u);
  std::uint8_t buffer[10] = {};
  EXPECT_EQ(pc::BlockRead(file, buffer, 10), 3);
  EXPECT_EQ(pc::BlockRead(file, buffer, 10), 0);
}

// Going back to a point (a seek) reads on a file open then from where it
// was, and closes the files opened since.
TEST_F(DosFiles, GoingBackToAPointReadsOnFromWhereTheFileWas) {
  Make("LANDSCAP.DTA", "abcdefgh");
  const pc::FileHandle file = pc::OpenFile("LANDSCAP.DTA");
  std::uint8_t buffer[3] = {};
  pc::BlockRead(file, buffer, 2);
  const pc::DosMark mark = pc::MarkDos();
  pc::BlockRead(file, buffer, 3);
  pc::OpenFile("LANDSCAP.DTA");
  pc::ReturnDosTo(mark);
  ASSERT_EQ(pc::BlockRead(file, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, buffer + 3), "cde");
  EXPECT_EQ(pc::MarkDos().fileOffsets.size(), 1u) << "the file opened since is still open";
}

TEST_F(DosFiles, OpeningAMissingFileIsRunTimeError2) {
  try {
    pc::OpenFile("landscap.dta");
    FAIL() << "no error";
  } catch (const pc::RunTimeError& error) {
    EXPECT_EQ(error.code, 2);
  }
}

// A read that the host refuses ends with the DOS code of the host's error:
// here the file turns into a folder under the program (EISDIR: access
// denied), or its descriptor is gone (EBADF: invalid handle).
TEST_F(DosFiles, AFailedReadIsTheRunTimeErrorOfTheHostError) {
  const struct {
    const char* what;
    int (*replace)(int descriptor);
    std::uint16_t code;
  } cases[] = {
      {"folder", [](int d) { return dup2(open(".", O_RDONLY | O_DIRECTORY), d); }, 5},
      {"closed", [](int d) { return close(d); }, 6},
  };
  for (const auto& c : cases) {
    Make("LANDSCAP.DTA", "abc");
    const int next = dup(0);  // the descriptor the open will get
    close(next);
    const pc::FileHandle file = pc::OpenFile("LANDSCAP.DTA");
    ASSERT_EQ(c.replace(next) < 0 ? -1 : 0, 0) << c.what;
    std::uint8_t buffer[4];
    try {
      pc::BlockRead(file, buffer, sizeof buffer);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const pc::RunTimeError& error) {
      EXPECT_EQ(error.code, c.code) << c.what;
    }
  }
}

// DOS's current folder is dos.folder, not the process's; a file it lacks
// is read from the fallback folder, in any letter case, as though it were
// there. Here the process's folder holds a decoy that DOS never sees.
TEST_F(DosFiles, TheDosFolderThenTheFallbackFolder) {
  const struct {
    const char* what;
    const char* inFolder;    // the name of the file in the DOS folder, or null
    const char* inFallback;  // in the fallback folder, or null
    bool fallback;           // a fallback folder is given
    const char* read;        // what the program reads, or null: not found
  } cases[] = {
      {"the DOS folder's", "landscap.dta", "LANDSCAP.DTA", true, "dos folder"},
      {"the fallback's when the DOS folder lacks it", nullptr, "LandScap.Dta", true, "fallback"},
      {"none without a fallback folder", nullptr, "LANDSCAP.DTA", false, nullptr},
      {"none when neither has it", nullptr, nullptr, true, nullptr},
  };
  Make("LANDSCAP.DTA", "process folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"dos", "installed"}) {
      fs::remove_all(folder);
      fs::create_directory(folder);
    }
    if (c.inFolder != nullptr) Make(std::string("dos/") + c.inFolder, "dos folder");
    if (c.inFallback != nullptr) Make(std::string("installed/") + c.inFallback, "fallback");
    pc::testing::ResetMachine();
    pc::dos.folder = "dos";
    pc::dos.fallbackFolder = c.fallback ? (dir_ / "installed").string() : "";
    EXPECT_EQ(pc::FindFirst("LANDSCAP.DTA") == pc::kDosOk, c.read != nullptr);
    if (c.read != nullptr) {
      EXPECT_EQ(ReadAll("Landscap.dta"), c.read);
    } else {
      EXPECT_THROW(pc::OpenFile("LANDSCAP.DTA"), pc::RunTimeError);
    }
  }
}

TEST(DosHeap, RunningOutOfMemoryIsRunTimeError203) {
  pc::testing::ResetMachine();
  try {
    for (int i = 0; i < 100; ++i) pc::GetMem(65535);
    FAIL() << "no error";
  } catch (const pc::RunTimeError& error) {
    EXPECT_EQ(error.code, 203);
    EXPECT_EQ(pc::RunErrorReport(error), "Runtime error 203 at 0003:0000.");
  }
  pc::CloseFiles();
}

// Blocks of any size start on a paragraph and never overlap the next one,
// and each comes cleared.
TEST(DosHeap, BlocksStartOnParagraphsAndDoNotOverlap) {
  pc::testing::ResetMachine();
  const std::uint16_t sizes[] = {1, 15, 16, 17, 33, 64000, 2};
  std::uintptr_t end = 0;
  for (const std::uint16_t size : sizes) {
    std::uint8_t* block = pc::GetMem(size);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    EXPECT_EQ(start % 16, 0u) << "a block of " << size << " bytes";
    EXPECT_GE(start, end) << "a block of " << size << " bytes overlaps the one before";
    EXPECT_EQ(std::count(block, block + size, 0), std::ptrdiff_t{size})
        << "a block of " << size << " bytes";
    std::fill_n(block, size, std::uint8_t{0xAA});
    end = start + size;
  }
}

// Going back to a point (a seek) gives back the blocks taken since, so that
// a run sought back again and again never runs out of memory.
TEST(DosHeap, GoingBackToAPointGivesBackTheBlocksTakenSince) {
  pc::testing::ResetMachine();
  pc::GetMem(100);
  const pc::DosMark mark = pc::MarkDos();
  std::uint8_t* first = pc::GetMem(64000);
  for (int seek = 0; seek < 20; ++seek) {
    pc::ReturnDosTo(mark);
    EXPECT_EQ(pc::GetMem(64000), first) << "after going back " << seek + 1 << " times";
  }
}

TEST(DosRandom, SameSeedSameDrawsEveryDrawInRange) {
  pc::testing::ResetMachine(42);
  std::vector<std::uint16_t> first;
  for (int i = 0; i < 1000; ++i) first.push_back(pc::Random(320));
  pc::testing::ResetMachine(42);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(pc::Random(320), first[i]);
  for (std::uint16_t draw : first) EXPECT_LT(draw, 320);
  EXPECT_EQ(pc::Random(1), 0);
  pc::testing::ResetMachine(43);
  int same = 0;
  for (int i = 0; i < 1000; ++i) same += pc::Random(320) == first[i];
  EXPECT_LT(same, 20);
}

TEST(DosCommandTail, FirstArgumentIsTheFirstRunAboveCode32) {
  const struct {
    const char* tail;
    const char* first;
  } cases[] = {{"", ""}, {"/?", "/?"}, {"  /? more", "/?"}, {"\t/?x", "/?x"}, {"a b", "a"}};
  for (const auto& c : cases) {
    pc::testing::ResetMachine(1, c.tail);
    EXPECT_EQ(pc::FirstArgument(), c.first) << c.tail;
  }
}

// A file this user may not read is DOS's access denied (5). Root reads
// every file: the open runs in a child that drops to nobody first.
TEST_F(DosFiles, AnUnreadableFileIsAccessDenied) {
  Make("LANDSCAP.DTA", "abc");
  fs::permissions("LANDSCAP.DTA", fs::perms::none);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    try {
      pc::OpenFile("LANDSCAP.DTA");
    } catch (const pc::RunTimeError& error) {
      _exit(error.code);
    }
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const std::optional<testsupport::Ended> ended = testsupport::Wait(child, 10);
  ASSERT_TRUE(ended) << "the open did not end";
  EXPECT_EQ(ended->status, 5);
}

}  // namespace
