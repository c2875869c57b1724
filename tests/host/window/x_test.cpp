// The window display under a real X server: the programs run in a window
// on a private Xvfb, a key is pressed with xdotool, the screen is read back
// with ImageMagick's import, and the run must end with status 0.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/snapshot.h"
#include "tests/support/names.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// A 6-bit colour register as the screen shows it (the picture's Expand6).
constexpr std::uint32_t Grey6(int v) {
  const int c = (v << 2) | (v >> 4);
  return Rgb(c, c, c);
}

using testsupport::ReadFile;

// The valley ground: colour registers 1..5 (6..10 are the same colours).
const std::vector<std::uint32_t> kGroundColours = {
    Rgb(20, 20, 162), Rgb(40, 40, 203), Rgb(203, 81, 162), Rgb(121, 20, 121), Rgb(162, 162, 162)};

class WindowX : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!testsupport::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (sdl == nullptr) GTEST_SKIP() << "SDL2 is not installed";
    dlclose(sdl);
    std::string why;
    ASSERT_TRUE(server_.Start(1280, 1024, why)) << why;
    char pattern[] = "/tmp/window-x-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    if (child_ > 0) testsupport::Wait(child_, 0);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Starts `program` in a window in the test's folder (or in `in`), as the
  // words of `as` start it (setpriv ...), and waits for its window to
  // appear; returns the window's id.
  std::string Run(const std::string& program, std::vector<std::string> options,
                  std::vector<std::string> environment = {}, const fs::path& in = {},
                  std::vector<std::string> as = {}) {
    testsupport::Command command;
    command.argv = std::move(as);
    command.argv.insert(command.argv.end(), {program, "--display=window"});
    command.argv.insert(command.argv.end(), options.begin(), options.end());
    command.environment = std::move(environment);
    command.environment.push_back(server_.Environment());
    command.folder = (in.empty() ? folder_ : in).string();
    command.output = (folder_ / "stdout.txt").string();
    command.errors = (folder_ / "stderr.txt").string();
    child_ = testsupport::Spawn(command);
    EXPECT_GT(child_, 0);
    const std::string name = fs::path(program).filename().string();
    const auto window = testsupport::FindWindow(server_, "^" + name, 30);
    EXPECT_TRUE(window.has_value()) << "no window; stderr: " << ReadFile(folder_ / "stderr.txt");
    return window.value_or("");
  }

  // Reads the window back until every colour covers at least `pixels`
  // pixels, for at most `seconds`; the last shot's counts on failure.
  ::testing::AssertionResult Shows(const std::string& window,
                                   const std::vector<std::uint32_t>& colours, int pixels,
                                   double seconds) {
    const auto start = std::chrono::steady_clock::now();
    std::string counts;
    do {
      const auto shot = testsupport::TakeScreenshot(server_, window);
      if (!shot) continue;
      counts.clear();
      bool all = true;
      for (const std::uint32_t colour : colours) {
        const int count = testsupport::CountColour(*shot, colour, 4);
        counts += ' ';
        counts += std::to_string(count);
        all = all && count >= pixels;
      }
      if (all) return ::testing::AssertionSuccess();
    } while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds));
    return ::testing::AssertionFailure() << "colour counts:" << counts;
  }

  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    EXPECT_TRUE(testsupport::Capture(args, {server_.Environment()}, 10).has_value());
  }

  void PressKey(const std::string& window, const std::string& key) {
    Xdotool({"windowfocus", "--sync", window});
    Xdotool({"key", key});
  }

  // A tall window keeps the 4:3 picture, black bands above and below.
  void ExpectTallWindowKeepsTheShape(const std::string& window) {
    Xdotool({"windowmove", "--sync", window, "0", "0"});
    Xdotool({"windowsize", "--sync", window, "600", "800"});
    EXPECT_TRUE(Shows(window, kGroundColours, 300, 10));
    const auto shot = testsupport::TakeScreenshot(server_, window);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 600);
    ASSERT_EQ(shot->height, 800);
    // The picture is 600x450 from row 175; everything outside it is black.
    int outside = 0;
    for (int y = 0; y < shot->height; ++y) {
      if (y >= 175 && y < 625) continue;
      for (int x = 0; x < shot->width; ++x) outside += shot->pixels[y * shot->width + x] != 0;
    }
    EXPECT_EQ(outside, 0);
  }

  // True once a window's title matches `pattern` (within `seconds`).
  bool TitleSays(const std::string& pattern, double seconds) {
    return testsupport::FindWindow(server_, pattern, seconds).has_value();
  }

  // Saves what the window shows with F12 and returns the picture's bytes.
  std::string Picture(const std::string& window, int number) {
    PressKey(window, "F12");
    char name[32];
    std::snprintf(name, sizeof name, "memorial-%03d.png", number);
    const fs::path picture = folder_ / name;
    for (int wait = 0;
         wait < 100 && ReadFile(folder_ / "stderr.txt").find(name) == std::string::npos; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadFile(picture);
  }

  int EndStatus(double seconds) {
    const auto ended = testsupport::Wait(child_, seconds);
    child_ = -1;
    return ended ? ended->status : -1;
  }

  testsupport::XServer server_;
  fs::path folder_;
  pid_t child_ = -1;
};

#ifdef MEMORIAL_PROGRAM

TEST_F(WindowX, MemorialShowsTheSceneSavesPicturesAndEndsOnAKey) {
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));

  // F12 saves what is shown into the current folder and says where.
  PressKey(window, "F12");
  const fs::path picture = folder_ / "memorial-001.png";
  for (int wait = 0; wait < 100; ++wait) {
    if (ReadFile(folder_ / "stderr.txt").find(picture.string()) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(ReadFile(folder_ / "stderr.txt").find(picture.string()), std::string::npos);
  EXPECT_EQ(ReadFile(picture).substr(0, 8), "\x89PNG\r\n\x1A\n");

  ExpectTallWindowKeepsTheShape(window);

  PressKey(window, "space");
  // The closing page stays in the window until a key.
  EXPECT_TRUE(TitleSays("memorial has ended", 60));
  EXPECT_TRUE(Shows(window, {Rgb(170, 170, 170)}, 300, 10));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the window closed without a key";
  PressKey(window, "Return");
  EXPECT_EQ(EndStatus(20), 0) << ReadFile(folder_ / "stderr.txt");
}

// F12 makes its picture as a recording is made: a name that is taken,
// even by a link to nothing, is left alone (the link is not followed, its
// target not made) and the next name is used; the folder's name is said
// with its control characters escaped.
TEST_F(WindowX, PictureTakesAFreeNameAndFollowsNoLink) {
  const fs::path pictures = folder_ / "pictures\x1b[2J";
  fs::create_directory(pictures);
  fs::create_symlink(folder_ / "target.png", pictures / "memorial-001.png");
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120"},
                                 {"LOADERS_PICTURE_DIR=" + pictures.string()});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  PressKey(window, "F12");
  const std::string said = folder_.string() + "/pictures\\x1b[2J/memorial-002.png";
  for (int wait = 0; wait < 100 && ReadFile(folder_ / "stderr.txt").find(said) == std::string::npos;
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string errors = ReadFile(folder_ / "stderr.txt");
  EXPECT_NE(errors.find("memorial: picture saved in " + said), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
  EXPECT_EQ(ReadFile(pictures / "memorial-002.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_TRUE(fs::is_symlink(pictures / "memorial-001.png"));
  EXPECT_FALSE(fs::exists(folder_ / "target.png"));
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0);
}

// F12 in a folder that can be read but not written (an installed share
// folder, say) saves into the person's pictures folder. Root writes
// every folder: the program runs as nobody then.
TEST_F(WindowX, PictureFromAFolderThatCannotBeWrittenGoesToThePicturesFolder) {
  const bool root = geteuid() == 0;
  if (root && !testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "no setpriv to run as nobody";
  const fs::path shared = folder_ / "shared";
  const fs::path pictures = folder_ / "pictures";
  fs::create_directory(shared);
  fs::create_directory(pictures);
  using fs::perms;
  const perms readable = perms::owner_read | perms::owner_exec | perms::group_read |
                         perms::group_exec | perms::others_read | perms::others_exec;
  fs::permissions(folder_, readable | perms::owner_write);
  fs::permissions(shared, readable);
  fs::permissions(pictures, perms::all);
  std::vector<std::string> as;
  if (root) as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=60"},
                                 {"XDG_PICTURES_DIR=" + pictures.string()}, shared, as);
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  PressKey(window, "F12");
  const fs::path picture = pictures / "memorial-001.png";
  for (int wait = 0;
       wait < 100 && ReadFile(folder_ / "stderr.txt").find("memorial-001") == std::string::npos;
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(ReadFile(folder_ / "stderr.txt").find("picture saved in " + picture.string()),
            std::string::npos)
      << ReadFile(folder_ / "stderr.txt");
  EXPECT_EQ(ReadFile(picture).substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_FALSE(fs::exists(shared / "memorial-001.png"));
}

// Standard output is no terminal here (a file, as from a pipe or a
// launcher): the heading and the board's name are DOS output, and go to
// the window's screen, not to the file.
TEST_F(WindowX, HeadingOnTheScreenWhenStandardOutputIsNoTerminal) {
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120"});
  ASSERT_FALSE(window.empty());
  // The heading's letters above the valley, in colour 7, which the scene
  // makes the blue of the ground's second colour.
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  const auto shot = testsupport::TakeScreenshot(server_, window);
  ASSERT_TRUE(shot.has_value());
  testsupport::Screenshot heading;  // text row 1 of 25, columns 7 to 21 of 40
  for (int y = shot->height / 25; y < shot->height * 2 / 25; ++y) {
    for (int x = shot->width * 7 / 40; x < shot->width * 22 / 40; ++x) {
      heading.pixels.push_back(shot->pixels[static_cast<std::size_t>(y) * shot->width + x]);
    }
  }
  EXPECT_GE(testsupport::CountColour(heading, kGroundColours[1], 4), 500);
  EXPECT_EQ(ReadFile(folder_ / "stdout.txt").find("memory"), std::string::npos);
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0);
}

// Started with neither a terminal on standard input nor one on standard
// output (from a desktop), the credits open a window at once.
TEST_F(WindowX, CreditsOpenAWindowWhenThereIsNoTerminal) {
  const std::string window = Run(MEMORIAL_PROGRAM, {"--timeout=120", "/?"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, {Rgb(170, 170, 170)}, 2000, 10));
  PressKey(window, "space");  // the second page, and the program's end
  EXPECT_TRUE(TitleSays("memorial has ended", 20));
  PressKey(window, "space");
  EXPECT_EQ(EndStatus(20), 0) << ReadFile(folder_ / "stderr.txt");
}

// Pause (or Ctrl+S) holds the machine: two pictures a second apart are the
// same; the key that goes on is not the program's (the single drips would
// end on it, and the scene is still there when the window is closed); the
// speed keys show in the title, paused too.
TEST_F(WindowX, PauseHoldsTheMachineAndSwallowsTheKeyThatGoesOn) {
  const std::string window =
      Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120", "--snapshot-dir=snaps"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  PressKey(window, "Pause");
  EXPECT_TRUE(TitleSays("^memorial \\(paused: a key goes on\\)$", 10));
  const std::string first = Picture(window, 1);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(Picture(window, 2), first);
  PressKey(window, "x");
  EXPECT_TRUE(TitleSays("^memorial$", 10));
  PressKey(window, "ctrl+F12");
  EXPECT_TRUE(TitleSays("^memorial \\(200% speed\\)$", 10));
  PressKey(window, "ctrl+s");
  EXPECT_TRUE(TitleSays("^memorial \\(200% speed, paused: a key goes on\\)$", 10));
  PressKey(window, "x");
  EXPECT_TRUE(TitleSays("^memorial \\(200% speed\\)$", 10));
  PressKey(window, "ctrl+F11");
  PressKey(window, "ctrl+F11");
  EXPECT_TRUE(TitleSays("^memorial \\(50% speed\\)$", 10));
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0);
  const auto exit = host::ReadSnapshotFile((folder_ / "snaps" / "exit.state").string());
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->mode, 0x13);  // no key reached the program: still the scene
  EXPECT_EQ(exit->keysWaiting, 0);
}

// The seek keys move the paused machine to the time the title tells, and
// never reach the program.
TEST_F(WindowX, SeekKeysMoveThePausedRunAndTheTitleTellsWhere) {
  const std::string window =
      Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120", "--snapshot-dir=snaps"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  PressKey(window, "Pause");
  EXPECT_TRUE(TitleSays("memorial \\(paused", 10));
  PressKey(window, "ctrl+Home");
  EXPECT_TRUE(TitleSays("memorial \\(at 0\\.0 s, paused", 10));
  PressKey(window, "ctrl+Right");
  EXPECT_TRUE(TitleSays("memorial \\(at 5\\.0 s, paused", 10));
  PressKey(window, "ctrl+Right");
  EXPECT_TRUE(TitleSays("memorial \\(at 10\\.0 s, paused", 10));
  PressKey(window, "ctrl+Left");
  EXPECT_TRUE(TitleSays("memorial \\(at 5\\.0 s, paused", 10));
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 10));
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0);
  const auto exit = host::ReadSnapshotFile((folder_ / "snaps" / "exit.state").string());
  ASSERT_TRUE(exit.has_value());
  EXPECT_GE(exit->time, 5'000'000'000);
  EXPECT_LT(exit->time, 5'050'000'000);
  EXPECT_EQ(exit->mode, 0x13);
  EXPECT_EQ(exit->keysWaiting, 0);
}

// The title says that the run is recorded, into which file. A recorded
// run does not seek, nor once it has ended, and the title says why; the
// ended program's screen stays held until another key.
TEST_F(WindowX, SeekKeysWhileRecordingAreRefusedInTheTitle) {
  const std::string window =
      Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120", "--keys=6", "--record=run.gif"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  EXPECT_TRUE(TitleSays("^memorial, recording run\\.gif$", 10));
  PressKey(window, "ctrl+Home");
  EXPECT_TRUE(TitleSays("^memorial \\(no seeking while recording\\), recording run\\.gif$", 10));
  ASSERT_TRUE(TitleSays("^memorial has ended, recording run\\.gif: a key closes the window$", 30));
  PressKey(window, "ctrl+Home");
  EXPECT_TRUE(
      TitleSays("^memorial has ended \\(no seeking while recording\\), recording run\\.gif: ", 10));
  EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the refused seek closed the window";
  PressKey(window, "Return");
  EXPECT_EQ(EndStatus(20), 0);
  EXPECT_NE(ReadFile(folder_ / "stderr.txt").find("to record this run again"), std::string::npos);
}

// How the key that ends the scene comes: scripted, replayed from an
// address, or typed in the window.
struct EndingKey {
  const char* name;
  std::vector<std::string> options;
  bool typed;
};

void PrintTo(const EndingKey& key, std::ostream* out) { *out << key.name; }

class WindowXHeldSeek : public WindowX, public ::testing::WithParamInterface<EndingKey> {
 protected:
  std::string Snapshot(const char* name) { return ReadFile(folder_ / "snaps" / name); }
};

// The key ends the scene and the program about 2.1 s later; once it has
// ended, Ctrl+Right (nothing lies ahead) leaves the screen held, and
// Ctrl+Left shows the run from 5 s before its end: the key comes again at
// its instant and the program ends again by itself, with the same last
// screen and status as before and as a straight headless run.
TEST_P(WindowXHeldSeek, CtrlLeftOnTheEndedProgramShowsItsEndingAgain) {
  const EndingKey& key = GetParam();
  std::vector<std::string> options = key.options;
  options.insert(options.end(), {"--timeout=120", "--snapshot-dir=snaps"});
  const std::string window = Run(MEMORIAL_PROGRAM, options);
  ASSERT_FALSE(window.empty());
  if (key.typed) {
    EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
    PressKey(window, "space");
  }
  ASSERT_TRUE(TitleSays("^memorial has ended", 30));
  const std::string ending = Snapshot("mode-2.state");  // the switch to the closing page
  ASSERT_FALSE(ending.empty());
  PressKey(window, "ctrl+Right");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "Ctrl+Right closed the window";
  EXPECT_TRUE(TitleSays("^memorial has ended", 1));

  PressKey(window, "ctrl+Left");
  EXPECT_TRUE(TitleSays("^memorial \\(at [0-9]+\\.[0-9] s\\)$", 10));
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 10));
  ASSERT_TRUE(TitleSays("^memorial has ended", 30)) << "the key did not come again";
  EXPECT_TRUE(Snapshot("mode-2.state") == ending) << "the ending came at another instant";
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0) << ReadFile(folder_ / "stderr.txt");
  if (key.typed) return;
  std::vector<std::string> straight = {MEMORIAL_PROGRAM, "--display=none", "--console=screen",
                                       "--timeout=120",
                                       "--snapshot-dir=" + (folder_ / "straight").string()};
  straight.insert(straight.end(), key.options.begin(), key.options.end());
  ASSERT_TRUE(testsupport::Capture(straight, {}, 30).has_value());
  EXPECT_TRUE(Snapshot("exit.state") == ReadFile(folder_ / "straight" / "exit.state"))
      << "the run's end differs from the straight run's";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowXHeldSeek,
    ::testing::Values(
        EndingKey{"scripted", {"--seed=7", "--keys=6"}, false},
        EndingKey{"replayed",
                  {"--replay=?program=memorial&seed=7&speed=100&keys=6&version=" PROJECT_VERSION},
                  false},
        EndingKey{"typed", {"--seed=7"}, true}),
    testsupport::CaseName<EndingKey>);

// After a seek from the held screen to the start, a key typed replaces the
// run's future: the title says once that a new run goes on from there,
// the snapshot of the replaced future is gone, and the program ends by
// the new key, earlier.
TEST_F(WindowX, KeyTypedAfterASeekMakesANewRun) {
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=120", "--keys=6",
                                                    "--snapshot-dir=snaps", "--snapshot-at=7.5"});
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(TitleSays("^memorial has ended", 30));
  ASSERT_TRUE(fs::exists(folder_ / "snaps" / "f000526.state"));
  PressKey(window, "ctrl+Home");
  EXPECT_TRUE(TitleSays("^memorial \\(at 0\\.0 s\\)$", 10));
  PressKey(window, "space");
  EXPECT_TRUE(TitleSays("^memorial: a new run from [0-9]+\\.[0-9] s$", 10));
  ASSERT_TRUE(TitleSays("^memorial has ended", 30));
  EXPECT_FALSE(fs::exists(folder_ / "snaps" / "f000526.state"))
      << "the snapshot of the replaced future is still there";
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0) << ReadFile(folder_ / "stderr.txt");
  const auto exit = host::ReadSnapshotFile((folder_ / "snaps" / "exit.state").string());
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->mode, 0x03);
  EXPECT_LT(exit->time, 6'000'000'000) << "the program ended by the scripted key";
}

// --scale=N opens the window at N x 320x240; --scale=9 asks for 2880x2160
// on this screen of 1280x1024, and the window opens at the largest scale
// that fits, 1280x960, saying so.
TEST_F(WindowX, ScaleOpensThatSizeOrTheLargestThatFits) {
  const struct {
    const char* option;
    int width;
    int height;
    const char* said;
  } cases[] = {
      {"--scale=2", 640, 480, ""},
      {"--scale=9", 1280, 960,
       "memorial: --scale=9 (2880x2160) is larger than the screen's 1280x1024: the window opens "
       "at --scale=4\n"},
  };
  for (const auto& c : cases) {
    const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=60", c.option});
    ASSERT_FALSE(window.empty()) << c.option;
    EXPECT_TRUE(Shows(window, kGroundColours, 300, 20)) << c.option;
    const auto shot = testsupport::TakeScreenshot(server_, window);
    ASSERT_TRUE(shot.has_value()) << c.option;
    EXPECT_EQ(shot->width, c.width) << c.option;
    EXPECT_EQ(shot->height, c.height) << c.option;
    ASSERT_TRUE(testsupport::AskToClose(server_, window));
    EXPECT_EQ(EndStatus(10), 0) << c.option;
    EXPECT_EQ(ReadFile(folder_ / "stderr.txt"), c.said);
  }
}

TEST_F(WindowX, ClosingTheWindowEndsTheRunWithStatusZero) {
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=60"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0) << ReadFile(folder_ / "stderr.txt");
}

// A time-out ends the run at once: the window holds only a screen the
// program left of itself.
TEST_F(WindowX, TimeOutClosesTheWindowWithStatus124) {
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=2"});
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(EndStatus(20), 124) << ReadFile(folder_ / "stderr.txt");
  EXPECT_EQ(ReadFile(folder_ / "stderr.txt"), "stopped after 2 s of emulated time\n");
}

// The GPU's path (enlarge into a texture, scale smoothly), here through
// Mesa's GL on the processor, which the window never picks by itself.
TEST_F(WindowX, MemorialThroughTheGlRenderer) {
  std::vector<std::string> environment = {"SDL_RENDER_DRIVER=opengl"};
  // The GL driver's own leaks are beyond this project.
  const char* sanitizer = getenv("ASAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                        ":detect_leaks=0");
  const std::string window = Run(MEMORIAL_PROGRAM, {"--seed=7", "--timeout=60"}, environment);
  if (window.empty() && ReadFile(folder_ / "stderr.txt").find("no window") != std::string::npos) {
    GTEST_SKIP() << "no GL here: " << ReadFile(folder_ / "stderr.txt");
  }
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, kGroundColours, 500, 20));
  ExpectTallWindowKeepsTheShape(window);
  ASSERT_TRUE(testsupport::AskToClose(server_, window));
  EXPECT_EQ(EndStatus(10), 0) << ReadFile(folder_ / "stderr.txt");
}

#endif

#ifdef LANDSCAPE_PROGRAM

TEST_F(WindowX, LandscapeShowsTheGreyMapAndEndsOnAKey) {
  // Four bands of heights; the intro shows them through its grey ramp
  // (register k holds k div 4) before it wipes the map.
  std::string map(64000, '\0');
  const std::uint8_t bands[] = {64, 128, 192, 252};
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 320; ++column) {
      map[static_cast<std::size_t>(row * 320 + column)] = static_cast<char>(bands[row / 50]);
    }
  }
  std::ofstream(folder_ / "LANDSCAP.DTA", std::ios::binary) << map;

  const std::string window = Run(LANDSCAPE_PROGRAM, {"--timeout=120"});
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(Shows(window, {Grey6(16), Grey6(32), Grey6(48), Grey6(63)}, 5000, 20));
  PressKey(window, "space");
  EXPECT_TRUE(TitleSays("landscape has ended", 90));
  PressKey(window, "space");
  EXPECT_EQ(EndStatus(20), 0) << ReadFile(folder_ / "stderr.txt");
}

#endif

}  // namespace
