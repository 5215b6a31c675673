// A headless screenshot, drawn offscreen without any display server, is the picture a window shows
// of the same frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/gfx/texture.hpp"
#include "engine/storage/storage.hpp"

namespace kribble::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program as a child process, once per mode, with a script that saves its own
// screenshots, then decodes the PNG files and compares them here. Each test gets an empty
// directory for scripts, logs and pictures.
class HeadlessScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("kribble-headless-shot-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Walks to the splash and the mode screen and saves both as NAME-splash.png and NAME-mode.png.
  void Run(const std::string& name, const std::string& mode) {
    const std::string p = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the program starts.
    std::ofstream(dir_ / (name + ".txt")) << "wait 1.5\nscreenshot " << p << "-splash.png\n"
                                          << "wait 1.6\ntouch\ntap SelectMode0\nframes 20\n"
                                          << "screenshot " << p << "-mode.png\n";
    const char* exe = std::getenv("KRIBBLE_EXE");
    // An empty KRIBBLE_EXE counts as unset and falls back to the build directory.
    const std::string program = exe && *exe ? exe : std::string(KRIBBLE_BINARY_DIR) + "/main/kribble";
    // The GL driver keeps a few allocations for the life of the process; they are not ours.
    const std::string prefix = mode == "--headless" ? "env -u DISPLAY -u WAYLAND_DISPLAY " : "";
    const std::string command = prefix + "ASAN_OPTIONS=detect_leaks=0 timeout 120 '" + program + "' " + mode +
                                " --data-dir '" + p + "-data' --pictures-dir '" + p + "-pictures' --script '" +
                                (dir_ / (name + ".txt")).string() + "' > '" + p + ".out' 2>&1";
    // The status is 0 only for a clean exit; a run cut off by the 120 s timeout gives a nonzero
    // one, and the captured output becomes the failure message.
    const int code = std::system(command.c_str());
    std::ifstream out(p + ".out");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    ASSERT_EQ(code, 0) << text;
  }

  // An unreadable file yields a 0 by 0 picture, which the caller's size checks reject before any
  // pixel is read. The checks are EXPECT because ASSERT needs a void function.
  Texture Load(const std::string& file) {
    Texture picture(0, 0);
    auto bytes = Storage::ReadAll((dir_ / file).string());
    EXPECT_TRUE(bytes.ok()) << file;
    if (bytes) {
      EXPECT_TRUE(picture.Decode(*bytes).ok()) << file;
    }
    return picture;
  }

  fs::path dir_;
};

TEST_F(HeadlessScreenshot, SplashAndModeScreenMatchTheWindowedPictures) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the windowed half needs an X display (run under xvfb-run)";
  // A fatal failure inside Run only leaves Run, so this wrapper is what ends the test.
  ASSERT_NO_FATAL_FAILURE(Run("window", ""));
  ASSERT_NO_FATAL_FAILURE(Run("headless", "--headless"));
  for (const char* screen : {"splash", "mode"}) {
    SCOPED_TRACE(screen);
    Texture window = Load(std::string("window-") + screen + ".png");
    Texture headless = Load(std::string("headless-") + screen + ".png");
    ASSERT_EQ(window.width(), 540);
    ASSERT_EQ(window.height(), 960);
    // The loops below use the window's bounds for both pictures, so the sizes must agree first.
    ASSERT_EQ(headless.width(), window.width());
    ASSERT_EQ(headless.height(), window.height());
    int worst = 0;
    int distinctColours = 0;
    Color32 first = window.GetPixel(0, 0);
    for (int y = 0; y < window.height(); ++y) {
      for (int x = 0; x < window.width(); ++x) {
        Color32 a = window.GetPixel(x, y), b = headless.GetPixel(x, y);
        // Keeps the largest gap over all pixels and channels: 200 against 203 gives 3, which
        // exceeds the limit of 2.
        worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        // Counts pixels unlike the one at (0, 0), so a picture of one flat colour scores 0.
        if (!(a == first)) ++distinctColours;
      }
    }
    EXPECT_LE(worst, 2) << "the largest difference of a channel";
    EXPECT_GT(distinctColours, 1000) << "the pictures show the screen, not an empty frame";
  }
}

}  // namespace
}  // namespace kribble::testing
