// Kribble as a desktop program, run as people run it: the focus ring, the quit and fullscreen keys,
// the remembered window, the desktop's scale and one instance per data directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/gfx/resources.hpp"
#include "engine/gfx/texture.hpp"
#include "tests/engine/window/xvfb_display.hpp"

namespace kribble::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::shared_ptr<Texture> ReadPng(const fs::path& path) {
  auto texture = LoadTextureFile(path.string());
  EXPECT_TRUE(texture.ok()) << path;
  return texture.ok() ? *texture : std::make_shared<Texture>(0, 0);
}

std::string Program() {
  const char* exe = std::getenv("KRIBBLE_EXE");
  return exe && *exe ? exe : std::string(KRIBBLE_BINARY_DIR) + "/main/kribble";
}

class DesktopHabits : public ::testing::Test {
 protected:
  void SetUp() override {
    // Alone on its display: another test's window appearing under the pointer would light a button
    // between two screenshots that must match.
    std::string whyNot;
    if (!EnsureOwnDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    dir_ = fs::temp_directory_path() / ("kribble-desktop-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The command line of a scripted window run on the demo content, output to out.
  std::string Command(const std::string& script, const fs::path& data, const std::string& out,
                      const std::string& environment = {}) {
    const fs::path file = dir_ / (out + ".script");
    std::ofstream(file) << script;
    return "env ASAN_OPTIONS=detect_leaks=0 " + environment + " '" + Program() + "' --data-dir '" + data.string() +
           "' --pictures-dir '" + (dir_ / "gallery").string() + "' --script '" + file.string() + "' > '" +
           (dir_ / (out + ".txt")).string() + "' 2>&1";
  }
  // Runs it to its end; the exit code.
  int Run(const std::string& script, const std::string& out = "out", const std::string& environment = {}) {
    const int status = std::system(("timeout 120 " + Command(script, dir_ / "data", out, environment)).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output(const std::string& out = "out") { return ReadText(dir_ / (out + ".txt")); }
  std::string Shot(const char* name) const { return "screenshot " + (dir_ / name).string() + "\n"; }

  fs::path dir_;
};

// Pixels that differ between two frames of the same size.
struct Difference {
  int count = 0, other = 0;  // other: not the ring's black or white
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Difference Compare(const Texture& a, const Texture& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
      ++d.count;
      const bool ring = (q.r < 8 && q.g < 8 && q.b < 8) || (q.r > 247 && q.g > 247 && q.b > 247);
      d.other += ring ? 0 : 1;
      d.left = std::min(d.left, x), d.right = std::max(d.right, x);
      d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
    }
  }
  return d;
}

TEST_F(DesktopHabits, TheFocusRingShowsOnceAKeyIsUsedAndGoesAtTheNextPress) {
  ASSERT_EQ(Run("wait 3.2\ntouch\nframes 2\ntap SelectMode0\ntap LaunchMode\nframes 2\n" + Shot("before.png") +
                "key Tab\nframes 1\n" + Shot("ring.png") + "focused\ntouch\nframes 1\n" + Shot("after.png")),
            0)
      << Output();
  EXPECT_NE(Output().find(R"({"reply":"focused","path":"Canvas/ModScreen1/BackModScreen1"})"), std::string::npos)
      << Output();
  auto before = ReadPng(dir_ / "before.png"), ring = ReadPng(dir_ / "ring.png"), after = ReadPng(dir_ / "after.png");
  const Difference d = Compare(*before, *ring);
  ASSERT_GT(d.count, 400) << "a ring round the Back button";
  EXPECT_EQ(d.other, 0) << "only the ring's own two colours";
  // Round the Back button at the top left; each of its lines is at least 2 pixels wide.
  EXPECT_LT(d.right, ring->width() / 2);
  const int middle = (d.top + d.bottom) / 2;
  int thick = 0;
  for (int x = d.left; x <= d.right && !(ring->GetPixel(x, middle) == before->GetPixel(x, middle)); ++x) ++thick;
  EXPECT_GE(thick, 4) << "a dark line and a light one, 2 pixels or more each";
  EXPECT_EQ(Compare(*before, *after).count, 0) << "a pointer press hides the ring";
}

TEST_F(DesktopHabits, CtrlQAndCtrlWQuitAsClosingTheWindowDoes) {
  for (const char* key : {"Ctrl+Q", "ctrl+w"}) {
    // The rest of the script is not run: the run ends with the window.
    EXPECT_EQ(Run(std::string("frames 2\nkey ") + key + "\nno-such-command\n"), 0) << key << ": " << Output();
  }
  EXPECT_EQ(Run("frames 2\nkey Q\nno-such-command\n"), 1) << "Q alone is no quit key";
}

TEST_F(DesktopHabits, F11AndAltEnterToggleFullscreen) {
  ASSERT_EQ(Run("frames 2\nkey F11\nframes 5\n" + Shot("full.png") + "key F11\nframes 5\n" + Shot("back.png") +
                "key Alt+Return\nframes 5\n" + Shot("alt.png")),
            0)
      << Output();
  auto full = ReadPng(dir_ / "full.png"), back = ReadPng(dir_ / "back.png"), alt = ReadPng(dir_ / "alt.png");
  EXPECT_GT(full->width() * full->height(), 540 * 960) << full->width() << " x " << full->height();
  EXPECT_EQ(back->width(), 540);
  EXPECT_EQ(back->height(), 960);
  EXPECT_EQ(alt->width(), full->width());
  EXPECT_EQ(alt->height(), full->height());
}

TEST_F(DesktopHabits, TheWindowOpensWhereItWasLeftIfThatStillFitsAScreen) {
  struct Case {
    const char* state;
    int width, height;
  };
  const Case cases[] = {
      {"x=30\ny=40\nwidth=700\nheight=800\n", 700, 800},
      {"x=5000\ny=40\nwidth=700\nheight=800\n", 540, 960},  // off every screen
      {"x=0\ny=0\nwidth=4000\nheight=800\n", 540, 960},     // larger than the screen
      {"width=700\n", 540, 960},                            // broken: a warning, the first size
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "data" / "window.ini") << c.state;
    ASSERT_EQ(Run("frames 2\n" + Shot("shot.png")), 0) << Output();
    auto shot = ReadPng(dir_ / "shot.png");
    EXPECT_EQ(shot->width(), c.width) << c.state;
    EXPECT_EQ(shot->height(), c.height) << c.state;
  }
  EXPECT_NE(Output().find("the window opens at its first size"), std::string::npos) << Output();
  // What the run left is what the next one finds.
  const std::string left = ReadText(dir_ / "data" / "window.ini");
  EXPECT_NE(left.find("width=540"), std::string::npos) << left;
  EXPECT_NE(left.find("height=960"), std::string::npos) << left;
}

TEST_F(DesktopHabits, TheFirstWindowFollowsTheDesktopsScale) {
  ASSERT_EQ(Run("frames 2\n" + Shot("double.png"), "out", "GDK_SCALE=2"), 0) << Output();
  auto shot = ReadPng(dir_ / "double.png");
  EXPECT_EQ(shot->width(), 1080);
  EXPECT_EQ(shot->height(), 1920);
}

TEST_F(DesktopHabits, ASecondStartOnTheSameDataDirectoryRaisesTheFirstAndEnds) {
  // The first: running until told otherwise, its pid read back through the shell.
  // Long enough to outlast the rest of the test however slow the machine: the test kills it.
  FILE* started = popen(("exec " + Command("frames 1\nwait-real 600\nquit\n", dir_ / "data", "first") + " & echo $!").c_str(), "r");
  ASSERT_NE(started, nullptr);
  int first = 0;
  ASSERT_EQ(std::fscanf(started, "%d", &first), 1);
  pclose(started);
  // Up and drawing before the others start.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (Output("first").find("\"event\":\"log\"") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(Output("first").find("\"event\":\"log\""), std::string::npos) << Output("first");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const int second = std::system(("timeout 120 " + Command("frames 1\nno-such-command\n", dir_ / "data", "second")).c_str());
  EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << Output("second");
  // It ended by itself, not once the first had gone: the first still runs.
  EXPECT_EQ(kill(first, 0), 0) << "the first is still running";
  EXPECT_NE(Output("second").find("already running"), std::string::npos) << Output("second");

  // Another data directory: a run of its own.
  fs::create_directories(dir_ / "other");
  const int other = std::system(("timeout 120 " + Command("frames 1\nno-such-command\n", dir_ / "other", "other")).c_str());
  EXPECT_TRUE(WIFEXITED(other) && WEXITSTATUS(other) == 1) << "it ran its script: " << Output("other");

  // The first heard of the second; killed, it leaves no lock behind.
  const auto heard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Output("first").find("the window comes to the front") == std::string::npos &&
         std::chrono::steady_clock::now() < heard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(Output("first").find("another start on this data directory: the window comes to the front"),
            std::string::npos);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  // Not this process's child: its end shows in the lock, which the kernel lets go of with it.
  const int lock = open((dir_ / "data" / "instance.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool free = false;
  while (!(free = flock(lock, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < gone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(free) << "the killed process's lock was let go of";
  flock(lock, LOCK_UN);
  close(lock);
  const int after = std::system(("timeout 120 " + Command("frames 1\nno-such-command\n", dir_ / "data", "after")).c_str());
  EXPECT_TRUE(WIFEXITED(after) && WEXITSTATUS(after) == 1) << "it ran its script: " << Output("after");
}

}  // namespace
}  // namespace kribble::testing
