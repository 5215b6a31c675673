/*
 * Drives the desktop platform's services through a fixture that swaps the clipboard, the program
 * launcher and the notice display for recorders. A test calls a service, then compares the
 * recorded command lines, notices and log text with what it expects; to play the end of a launched
 * program it calls the stored exit callback itself. No real xdg-open runs, so the outcome of a
 * launch is whatever the test passes in. Files and pictures, by contrast, are really written,
 * inside a temporary directory.
 */
#include "engine/platform/desktop_platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

// A desktop platform whose program launches are recorded instead of run.
struct Desktop {
  // The launch and notify callbacks keep the address of this object and the options point at its
  // log, so a Desktop must stay where it was built. An empty clipboard function stands for a
  // computer without a clipboard.
  explicit Desktop(std::function<bool(const std::string&)> clipboard = nullptr, Status launchResult = {}) {
    log.AddSink(capture);
    DesktopPlatformOptions options;
    options.picturesDir = dir / "Pictures";
    options.setClipboard = std::move(clipboard);
    options.log = &log;
    // The command and its exit callback are recorded before the result is returned, so a launch
    // that is made to fail still leaves one entry in both lists.
    options.launch = [this, launchResult](const std::vector<std::string>& argv, std::function<void(int)> onExit) {
      launches.push_back(argv);
      exits.push_back(std::move(onExit));
      return launchResult;
    };
    options.notify = [this](const std::string& notice) { notices.push_back(notice); };
    platform = MakeDesktopPlatform(std::move(options));
  }
  testing::TempDir dir;
  Log log;
  std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
  std::vector<std::vector<std::string>> launches;
  // How each launched program tells that it ended.
  std::vector<std::function<void(int)>> exits;
  std::vector<std::string> notices;
  // Declared last so that it is destroyed first, while the log and the vectors its callbacks write
  // to still exist.
  std::unique_ptr<Platform> platform;
};

using Argv = std::vector<std::string>;

TEST(DesktopPlatform, OpensUrlsWithXdgOpenAndRefusesTheRest) {
  Desktop desktop;
  ASSERT_TRUE(desktop.platform->urls->OpenUrl("https://store.test/store/apps/details?id=a.b").ok());
  // Each of these must be turned down before the launcher is reached: an empty text, foreign
  // schemes, a leading space, and a scheme with no host after it. The full comparison of the
  // launches below would show a second entry if one slipped through.
  for (std::string bad : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://x.test/", " http://x.test", "http://"}) {
    EXPECT_FALSE(desktop.platform->urls->OpenUrl(bad).ok()) << bad;
  }
  EXPECT_EQ(desktop.launches, (std::vector<Argv>{{"xdg-open", "https://store.test/store/apps/details?id=a.b"}}));
  EXPECT_TRUE(desktop.capture->Contains("refused to open \"file:///etc/passwd\""));
}

TEST(DesktopPlatform, OpensFilesByAbsolutePath) {
  Desktop desktop;
  std::string file = desktop.dir / "mod.mcaddon";
  ASSERT_TRUE(Storage::WriteAll(file, std::string_view("zip")).ok());
  std::filesystem::create_directory(desktop.dir / "folder");

  ASSERT_TRUE(desktop.platform->files->OpenFile(file).ok());
  // A relative name, even one that looks like an option, reaches xdg-open as an absolute path.
  std::string dashed = desktop.dir / "-mod.mcaddon";
  ASSERT_TRUE(Storage::WriteAll(dashed, std::string_view("zip")).ok());
  auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before the result is
  // asserted, because a failing ASSERT returns at once and would leave later tests inside a
  // temporary directory.
  std::filesystem::current_path(desktop.dir.path());
  Status relative = desktop.platform->files->OpenFile("-mod.mcaddon");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(relative.ok()) << relative.error();

  // The path is appended to the message as given, so for the empty path the message ends right
  // after the colon and space.
  for (std::string bad : {std::string(), desktop.dir / "missing", desktop.dir / "folder"}) {
    Status status = desktop.platform->files->OpenFile(bad);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "File does not exist at path or permission denied: " + bad);
  }
  // Just the two accepted files were launched; the three refused paths added nothing.
  EXPECT_EQ(desktop.launches, (std::vector<Argv>{{"xdg-open", file}, {"xdg-open", dashed}}));
}

TEST(DesktopPlatform, LaunchFailureIsReportedAndLogged) {
  Desktop desktop(nullptr, Error{"cannot start xdg-open: No such file or directory"});
  Status status = desktop.platform->urls->OpenUrl("http://x.test/");
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(desktop.capture->Contains("cannot start xdg-open"));
}

TEST(DesktopPlatform, SharesThroughTheClipboard) {
  struct Case {
    bool hasClipboard;
    bool clipboardWorks;
    ShareOutcome expected;
  } cases[] = {{true, true, ShareOutcome::Shared}, {true, false, ShareOutcome::NotShared}, {false, false, ShareOutcome::NotShared}};
  for (const auto& c : cases) {
    std::vector<std::string> clipboard;
    // Stays empty in the third case, which is how the platform learns that there is no clipboard.
    std::function<bool(const std::string&)> set;
    if (c.hasClipboard) set = [&](const std::string& text) { clipboard.push_back(text); return c.clipboardWorks; };
    Desktop desktop(set);
    // Starts without a value, so a callback that never ran fails the comparison too. The check
    // directly after Share also requires the callback to run before Share returns.
    std::optional<ShareOutcome> outcome;
    desktop.platform->share->Share("Try this", "line one  \nline two", [&](ShareOutcome o, const std::string& app) {
      outcome = o;
      EXPECT_EQ(app, "");
    });
    EXPECT_EQ(outcome, c.expected);
    if (c.hasClipboard) {
      // Title and text are joined by one newline, and the two spaces before the inner line break
      // survive. The setter is called exactly once even in the case where it reports failure.
      EXPECT_EQ(clipboard, (std::vector<std::string>{"Try this\nline one  \nline two"}));
    }
  }
}

// What a phone's system would say shows as a notice: a share copied, or nothing that takes a file or
// link, whether xdg-open cannot start or ends without a program that took it.
TEST(DesktopPlatform, TellsTheUserWhatHappenedOutsideTheApp) {
  {
    Desktop desktop([](const std::string&) { return true; });
    // A null callback is allowed: the notice must appear whether or not the caller wants the
    // outcome.
    desktop.platform->share->Share("Try this", "text", nullptr);
    EXPECT_EQ(desktop.notices, (std::vector<std::string>{"Copied to the clipboard"}));
  }
  {
    Desktop desktop([](const std::string&) { return false; });
    desktop.platform->share->Share("Try this", "text", nullptr);
    EXPECT_TRUE(desktop.notices.empty()) << "nothing was copied";
  }
  struct Case {
    const char* what;
    bool file;  // the add-on file, else a link
    // What the recorded launch returns: an empty Status for a program that started, an Error for
    // one that could not.
    Status launched;
    int exitCode;  // -2: the program is still running
    std::vector<std::string> notices;
  };
  const std::string noProgram = "No program on this computer opens .mcaddon files";
  const std::string noLink = "Could not open the link";
  // A non-zero exit code or a failed start gives one notice, worded for a file or for a link. Exit
  // code 0 and a program that is still running give none. For example, a link whose opener ends
  // with 4 gives the link notice.
  const Case cases[] = {
      {"file opened", true, {}, 0, {}},
      {"file still opening", true, {}, -2, {}},
      {"no program for the file", true, {}, 3, {noProgram}},
      {"file opener killed", true, {}, -1, {noProgram}},
      {"xdg-open missing, file", true, Error{"cannot start xdg-open"}, -2, {noProgram}},
      {"link opened", false, {}, 0, {}},
      {"no browser", false, {}, 4, {noLink}},
      {"xdg-open missing, link", false, Error{"cannot start xdg-open"}, -2, {noLink}},
  };
  for (const Case& c : cases) {
    Desktop desktop(nullptr, c.launched);
    std::string file = desktop.dir / "mod.mcaddon";
    ASSERT_TRUE(Storage::WriteAll(file, std::string_view("zip")).ok());
    if (c.file) {
      (void)desktop.platform->files->OpenFile(file);
    } else {
      (void)desktop.platform->urls->OpenUrl("https://store.test/app");
    }
    // Holds for the failed starts as well, since the fixture stores the exit callback before it
    // returns the error.
    ASSERT_EQ(desktop.exits.size(), 1u) << c.what;
    // With -2 the exit callback is left alone, so a notice in the two failed-start cases can come
    // only from the failed launch itself.
    if (c.exitCode != -2) {
      // Calling an empty std::function would throw, so its presence is asserted first.
      ASSERT_TRUE(desktop.exits[0]) << c.what;
      desktop.exits[0](c.exitCode);
    }
    EXPECT_EQ(desktop.notices, c.notices) << c.what;
  }
}

TEST(DesktopPlatform, FillsEveryServiceButJava) {
  Desktop desktop;
  Platform& p = *desktop.platform;
  EXPECT_TRUE(p.urls && p.files && p.gallery && p.share && p.network && p.pinger);
  EXPECT_EQ(p.java, nullptr);
  EXPECT_EQ(p.id, PlatformId::Other);
  EXPECT_EQ(p.engineVersion, "kribble-engine 0.1");

  Texture skin(2, 2);
  auto saved = p.gallery->SaveImage(skin, "3VUvaru", "Skin");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(*saved, desktop.dir / "Pictures/3VUvaru/Skin.png");
  // An album name that climbs out of the pictures directory is refused, and the refusal must reach
  // the log as well as the caller.
  EXPECT_FALSE(p.gallery->SaveImage(skin, "../x", "Skin").ok());
  EXPECT_TRUE(desktop.capture->Contains("Picture not saved"));
}

}  // namespace
}  // namespace kribble
