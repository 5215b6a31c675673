// Kribble itself in a window: a test content file, a driver script with screenshots, pixels checked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <mutex>
#include <sstream>

#include "engine/gfx/texture.hpp"
#include "scene/ui_builder.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/support/loopback_server.hpp"

namespace kribble::testing {
namespace {

// The scene's buttons as the window shows them.
const Color32 kButtonPixel{static_cast<uint8_t>(UiBuilder::kButtonColor.r * 255 + 0.5f),
                           static_cast<uint8_t>(UiBuilder::kButtonColor.g * 255 + 0.5f),
                           static_cast<uint8_t>(UiBuilder::kButtonColor.b * 255 + 0.5f), 255};

namespace fs = std::filesystem;

constexpr Color32 kBase{90, 90, 90, 255};
constexpr Color32 kArms{250, 120, 0, 255};
constexpr Color32 kHomePicture{20, 190, 170, 255};
const Color32 kHeads[3] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {220, 200, 30, 255}};

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const fs::path& path, const Texture& texture) {
  auto png = texture.EncodePng();
  ASSERT_TRUE(png.ok());
  WriteFile(path, *png);
}

// Skins 0, 1, 2: 64 x 32, classic and slim (told apart by the pixel at column 50, row 19).
std::shared_ptr<Texture> MakeSkin(int index) {
  bool legacy = index == 0, slim = index == 2;
  auto skin = SolidTexture(64, legacy ? 32 : 64, kBase);
  PaintRect(*skin, 0, 0, 32, 16, kHeads[index]);  // every face of the head
  int arm = slim ? 3 : 4;
  PaintRect(*skin, 44, 20, arm, 12, kArms);
  if (!legacy) {
    PaintRect(*skin, 32, 0, 32, 16, {0, 0, 0, 0});
    PaintRect(*skin, 0, 32, 64, 16, {0, 0, 0, 0});
    PaintRect(*skin, 0, 48, 16, 16, {0, 0, 0, 0});
    PaintRect(*skin, 48, 48, 16, 16, {0, 0, 0, 0});
    PaintRect(*skin, 36, 52, arm, 12, kArms);
    PaintRect(*skin, 50, 19, 1, 1, slim ? Color32{0, 0, 0, 0} : kBase);
  }
  return skin;
}

std::shared_ptr<Texture> ReadPng(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto texture = std::make_shared<Texture>(0, 0);
  EXPECT_TRUE(texture->Decode(bytes).ok()) << path;
  return texture;
}

bool Near(Color32 a, Color32 b, int t = 3) {
  return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
}

int Count(const Texture& t, Color32 c, int top = 0, int bottom = -1) {
  if (bottom < 0) bottom = t.height();
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < t.width(); ++x) n += Near(t.GetPixel(x, t.height() - 1 - y), c) ? 1 : 0;
  }
  return n;
}

int WidestRow(const Texture& t, Color32 c) {
  int best = 0;
  for (int y = 0; y < t.height(); ++y) {
    int n = 0;
    for (int x = 0; x < t.width(); ++x) n += Near(t.GetPixel(x, y), c) ? 1 : 0;
    best = std::max(best, n);
  }
  return best;
}

int CountWhite(const Texture& t, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < t.width(); ++x) {
      Color32 p = t.GetPixel(x, t.height() - 1 - y);
      n += (p.r > 220 && p.g > 220 && p.b > 220) ? 1 : 0;
    }
  }
  return n;
}

class AppWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // On a display shared with other tests their windows cover and expose this one's and move the
    // pointer over it: real reasons to draw again and to light a button, which the frame counts and
    // pixels here must not see.
    std::string whyNot;
    if (!EnsureOwnDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    dir_ = fs::temp_directory_path() / ("kribble-app-window-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The demo content with our own skins and pictures of known colours.
  void WriteContent(const std::string& firstModeFile = {}) {
    std::ifstream demo(std::string(KRIBBLE_SOURCE_DIR) + "/assets/demo.toml");
    std::string text((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    std::smatch m;
    std::string rest = text;
    while (std::regex_search(rest, m, std::regex("\"(pictures/[a-z_]+\\.png)\""))) {
      bool home = m[1].str().find("_home") != std::string::npos;
      WritePng(dir_ / m[1].str(), *SolidTexture(16, 9, home ? kHomePicture : Color32{60, 60, 200, 255}));
      rest = m.suffix();
    }
    for (int i = 0; i < 3; ++i) WritePng(dir_ / "Resources" / "Skins" / (std::to_string(i) + ".png"), *MakeSkin(i));
    if (!firstModeFile.empty()) {
      text = std::regex_replace(text, std::regex("ItemFilesURL = \"[^\"]*\""), "ItemFilesURL = \"" + firstModeFile + "\"",
                                std::regex_constants::format_first_only);
    }
    std::ofstream(dir_ / "content.toml") << text;
  }

  // Runs kribble in a window on the script; the run may take no longer than the time-out.
  std::string Run(const std::string& script) {
    std::ofstream(dir_ / "script.txt") << script;
    const char* exe = std::getenv("KRIBBLE_EXE");
    std::string program = exe && *exe ? exe : std::string(KRIBBLE_BINARY_DIR) + "/main/kribble";
    std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout 120 '" + program + "' --content '" +
                          (dir_ / "content.toml").string() + "' --data-dir '" + (dir_ / "data").string() +
                          "' --pictures-dir '" + (dir_ / "gallery").string() + "' --script '" +
                          (dir_ / "script.txt").string() + "' > '" + (dir_ / "out.txt").string() + "' 2>&1";
    fs::create_directories(dir_ / "data");
    int code = std::system(command.c_str());
    std::ifstream out(dir_ / "out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(code, 0) << text;
    return text;
  }

  // The script line that saves the frame as NAME in the test's folder.
  std::string Shot(const char* name) const { return "screenshot " + (dir_ / name).string() + "\n"; }

  fs::path dir_;
};

TEST_F(AppWindow, SplashHomeSkinsAndToastAreDrawn) {
  WriteContent();
  std::string out = Run("wait 1.5\n" + Shot("splash.png") + "wait 1.6\ntouch\nframes 3\n" + Shot("home.png") +
                        "tap SelectMode0\n" + Shot("skin0.png") + "tap NextSkinLoad\n" + Shot("skin1.png") +
                        "tap NextSkinLoad\n" + Shot("skin2.png") + "key T\nframes 2\n" + Shot("toast.png"));
  ASSERT_NE(out.find("toast.png"), std::string::npos) << out;

  auto splash = ReadPng(dir_ / "splash.png");
  EXPECT_EQ(splash->width(), 540);
  EXPECT_EQ(splash->height(), 960);
  EXPECT_GT(CountWhite(*splash, 0, 960), 300) << "the splash texts";

  auto home = ReadPng(dir_ / "home.png");
  EXPECT_GT(Count(*home, kHomePicture), 20000) << "the mode pictures on the home screen";

  // Each skin on its model: its head colour shows and the others do not.
  std::shared_ptr<Texture> skins[3] = {ReadPng(dir_ / "skin0.png"), ReadPng(dir_ / "skin1.png"),
                                       ReadPng(dir_ / "skin2.png")};
  for (int shown = 0; shown < 3; ++shown) {
    for (int head = 0; head < 3; ++head) {
      int n = Count(*skins[shown], kHeads[head]);
      if (head == shown) {
        EXPECT_GT(n, 1500) << "skin " << shown;
      } else {
        EXPECT_EQ(n, 0) << "skin " << shown << " shows head " << head;
      }
    }
  }
  int classic = WidestRow(*skins[1], kArms), slim = WidestRow(*skins[2], kArms);
  EXPECT_GT(classic, 20);
  EXPECT_NEAR(static_cast<double>(slim) / classic, 0.75, 0.1) << slim << " vs " << classic;

  // The toast's dark strip lies over the save button (rows 785 to 820), its text in white.
  auto toast = ReadPng(dir_ / "toast.png");
  const Color32 button = kButtonPixel;
  int before = Count(*skins[2], button, 785, 820), after = Count(*toast, button, 785, 820);
  EXPECT_GT(before, 5000);
  EXPECT_LT(after, before / 5);
  EXPECT_GT(CountWhite(*toast, 785, 820), 200);
  // Opaque: only its own grey and white show, no green of the button and no white of its label.
  int tinted = 0;
  for (int y = 785; y < 835; ++y) {
    for (int x = 50; x < 490; ++x) {
      Color32 c = toast->GetPixel(x, toast->height() - 1 - y);
      tinted += (std::abs(c.r - c.g) > 3 || std::abs(c.g - c.b) > 4) ? 1 : 0;
    }
  }
  EXPECT_EQ(tinted, 0);
}

// The first row from the top (or the last, from the bottom) in which a pixel of the column range has
// the colour; -1 when none has.
int FirstRow(const Texture& t, Color32 c, int x0, int x1, int top, int bottom, bool fromBottom = false) {
  for (int i = top; i < bottom; ++i) {
    int y = fromBottom ? bottom - 1 - (i - top) : i;
    for (int x = x0; x < x1; ++x) {
      if (Near(t.GetPixel(x, t.height() - 1 - y), c)) return y;
    }
  }
  return -1;
}

// What a first launch shows before the promotion media are cached: no hole where the views are
// hidden; an opaque more-apps sheet the width of the screen over a dimmed home screen; a mode
// picture clear of the Back button; pages whose button follows their text.
TEST_F(AppWindow, HiddenViewsLeaveNoHolesAndSheetsHideWhatIsUnderThem) {
  WriteContent();
  std::string out = Run("wait 3.2\ntouch\nframes 3\n" + Shot("home.png") + "tap TurnOffMoreApps\nframes 2\n" +
                        Shot("sheet.png") + "tap CloseMoreApps\ntap SelectMode0\nframes 2\n" + Shot("mode.png") +
                        "tap LaunchMode\ntap NextModScreen1\ntap NextAbout\ntap NextHowToInstall\nframes 2\n" +
                        Shot("install.png") + "tap NextInstallFile\nframes 2\n" + Shot("play.png"));
  ASSERT_NE(out.find("play.png"), std::string::npos) << out;
  const Color32 background{28, 33, 43, 255};

  // Between the subtitle and the menu bar no band of rows is mostly bare background, but for the
  // gaps between the pictures.
  auto home = ReadPng(dir_ / "home.png");
  int run = 0, longest = 0;
  for (int y = 140; y < 860; ++y) {
    int bare = Count(*home, background, y, y + 1);
    run = bare * 2 > home->width() ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 20) << "a hole of " << longest << " rows";

  // The sheet covers the home screen from side to side (no button edge sticks out), its header
  // hides the title beneath, and the rest of the screen is dimmed.
  auto sheet = ReadPng(dir_ / "sheet.png");
  const Color32 panel{26, 33, 46, 255};
  int notPanel = 0;
  for (int y = 70; y < 770; ++y) {
    for (int x : {0, 5, 10, 15, 19, 521, 530, 539}) notPanel += Near(sheet->GetPixel(x, 959 - y), panel) ? 0 : 1;
  }
  for (int y = 72; y < 118; ++y) {
    for (int x = 200; x < 400; ++x) notPanel += Near(sheet->GetPixel(x, 959 - y), panel) ? 0 : 1;
  }
  EXPECT_EQ(notPanel, 0);
  EXPECT_TRUE(Near(sheet->GetPixel(5, 959 - 20), {11, 13, 17, 255})) << "the dimmed home screen above the sheet";
  EXPECT_EQ(CountWhite(*sheet, 0, 60), 0) << "the home title is dimmed too";

  // The mode picture starts below the Back button.
  auto mode = ReadPng(dir_ / "mode.png");
  const Color32 quiet{61, 69, 84, 255};
  int buttonBottom = FirstRow(*mode, quiet, 20, 100, 0, 200, true);
  int pictureTop = FirstRow(*mode, kHomePicture, 40, 500, 0, 300);
  ASSERT_GT(buttonBottom, 0);
  ASSERT_GT(pictureTop, 0);
  EXPECT_LT(buttonBottom, pictureTop);

  // On the install and how-to-play pages the button comes soon after the text.
  const Color32 green = kButtonPixel;
  for (const char* page : {"install.png", "play.png"}) {
    auto frame = ReadPng(dir_ / page);
    int buttonTop = FirstRow(*frame, green, 100, 440, 100, 960);
    ASSERT_GT(buttonTop, 0) << page;
    int textEnd = 0;
    for (int y = 100; y < buttonTop; ++y) textEnd = CountWhite(*frame, y, y + 1) > 0 ? y : textEnd;
    ASSERT_GT(textEnd, 100) << page;
    EXPECT_LT(buttonTop - textEnd, 150) << page;
  }
}

// The real scene idles: the splash covers the home screen, so only the splash is drawn, and once it
// reads "Tap to Continue" nothing is drawn again; the home screen too stands still; the turning model
// is drawn every frame.
TEST_F(AppWindow, StillScreensAreDrawnOnceAndTheSplashHidesTheHomeScreen) {
  WriteContent();
  std::string out = Run("wait 3.2\nframe-stats 60\ntouch\nframes 3\nframe-stats 60\n"
                        "tap SelectMode0\nframe-stats 30\n");
  std::regex reply("\"drawCalls\":([0-9]+),\"drawnFrames\":([0-9]+),\"frames\":([0-9]+),");
  std::vector<std::array<int, 3>> stats;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), reply); it != std::sregex_iterator(); ++it) {
    stats.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
  }
  ASSERT_EQ(stats.size(), 3u) << out;
  EXPECT_LE(stats[0][0], 5) << "the splash's panel and texts only";
  EXPECT_EQ(stats[0][1], 0) << "the splash stands still";
  EXPECT_GT(stats[1][0], 10) << "the home screen";
  EXPECT_EQ(stats[1][1], 0) << "the home screen stands still";
  EXPECT_EQ(stats[2][1], 30) << "the model turns";
}

// The download bar of the install page, filled to the half that a stalled transfer has delivered.
TEST_F(AppWindow, TheDownloadBarIsHalfFilledAtHalfTheFile) {
  constexpr size_t kSize = 200000;
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  LoopbackServer server;
  server.server().Get("/half.mcaddon", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kSize, "application/octet-stream",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset == 0) {
                                      std::string half(kSize / 2, 'x');
                                      return sink.write(half.data(), half.size());
                                    }
                                    // The rest never comes; the run ends first.
                                    std::unique_lock lock(mutex);
                                    released.wait_for(lock, std::chrono::seconds(150), [&] { return done; });
                                    return false;
                                  });
  });
  server.Start();
  WriteContent(server.url("/half.mcaddon"));
  std::string shot = (dir_ / "half.png").string();
  std::string out = Run("wait 3.2\ntouch\nframes 3\ntap SelectMode0\ntap LaunchMode\ntap NextModScreen1\n"
                        "tap NextAbout\ntap NextHowToInstall\ntap onPressedDownloadOrInstallButton\n"
                        "wait-log Checking the progress : 0.5 20\nframes 3\nscreenshot " + shot + "\n");
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();
  server.Stop();
  ASSERT_NE(out.find("half.png"), std::string::npos) << out;

  // The bar is 800 x 44 canvas units above the install page's bottom, so 400 x 22 pixels here.
  auto frame = ReadPng(dir_ / "half.png");
  const Color32 fill{107, 204, 77, 255};
  const Color32 back{77, 84, 97, 255};
  int filled = 0, empty = 0;
  for (int y = 0; y < frame->height(); ++y) {
    int f = 0, e = 0;
    for (int x = 0; x < frame->width(); ++x) {
      f += Near(frame->GetPixel(x, y), fill, 4) ? 1 : 0;
      e += Near(frame->GetPixel(x, y), back, 4) ? 1 : 0;
    }
    if (f > filled) filled = f, empty = e;
  }
  EXPECT_NEAR(filled, 200, 4) << out;
  EXPECT_NEAR(empty, 200, 4);
}

}  // namespace
}  // namespace kribble::testing
