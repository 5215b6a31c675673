// The download's end: the full bar, its line, SaveWorldData's lines and "play" come in the frame the
// file is in place, never before; and a part that an earlier run left whole is committed without its
// body being fetched again.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/background_task.hpp"
#include "engine/storage/partial_download.hpp"
#include "tests/app/app_harness.hpp"
#include "tests/support/file_server.hpp"
#include "tests/support/gate.hpp"
#include "tests/support/test_bodies.hpp"

namespace kribble::testing {
namespace {

class DownloadCommitTest : public ::testing::Test {
 protected:
  void SetUp() override { files.SetFile(body, "\"v1\""); }
  void Select(AppHarness& app, std::optional<std::string> sha256) {
    app.ui().ModsData[0]->ItemData.ItemFilesURL = files.url();
    app.ui().ModsData[0]->ItemData.sha256 = std::move(sha256);
    app.ui().SelectMode(0);
  }
  static std::string Stored(AppHarness& app) {
    const app::ItemClassRoot& item = app.ui().ModsData[0]->ItemData;
    return app.dataDir() + "/" + item.ItemId + item.ItemExtention;
  }
  static std::string Read(const std::string& path) {
    auto bytes = Storage::ReadAll(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
  }
  static bool BarIsFull(AppHarness& app) {
    return app.TextOf("downloadingText").text() == "+100 %" ||
           app.Object("downloadingImageSlider").GetComponent<Image>()->fillAmount() >= 1.0f;
  }
  // Runs frames until done() holds, checking after each one that a full bar comes with the stored
  // file: "play", the mode downloaded, SaveWorldData's lines written.
  static bool RunWatchingTheBar(AppHarness& app, const std::function<bool()>& done) {
    return app.RunUntil([&] {
      if (BarIsFull(app)) {
        EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
        EXPECT_EQ(app.ui().OnDownloadindex, 2);
        EXPECT_EQ(app.LogCount("SaveWorldData : "), 1u);
        EXPECT_EQ(app.LogCount("Checking the progress : 1"), 1u);
      }
      return done();
    });
  }
  // Holds the disk lane until the gate opens, so that a commit waits behind it.
  static BackgroundTask<Status> HoldTheDiskLane(AppHarness& app, Gate& gate) {
    return RunInBackground(app.engine(), BackgroundLane::Disk, [&gate] {
      gate.Wait();
      return Status{};
    });
  }

  const std::string body = PatternText(300 * 1024, 'd');
  FileServer files;
};

TEST_F(DownloadCommitTest, TheBarIsFullOnlyInTheFrameOfSaveWorldDataAndPlayAndAPressThenOpensHowToPlay) {
  for (bool withDigest : {false, true}) {
    SCOPED_TRACE(withDigest ? "with a sha256" : "without a sha256");
    AppHarness app;
    app.Build();
    Select(app, withDigest ? std::optional(Sha256Of(body)) : std::nullopt);
    Gate disk;
    BackgroundTask<Status> held = HoldTheDiskLane(app, disk);
    app.Click("onPressedDownloadOrInstallButton");
    // The whole body arrives while the commit cannot run: the display stays below 100.
    const std::string part = partial_download::DataPath(Stored(app));
    ASSERT_TRUE(RunWatchingTheBar(app, [&] {
      std::error_code error;
      return std::filesystem::file_size(part, error) == body.size() && !error;
    }));
    // Long enough for the transfer to end; the commit still waits.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    ASSERT_TRUE(RunWatchingTheBar(app, [&] { return std::chrono::steady_clock::now() > until; }));
    EXPECT_FALSE(BarIsFull(app));
    EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
    disk.Open();
    ASSERT_TRUE(RunWatchingTheBar(app, [&] { return app.ui().OnDownloadindex == 2; }));
    EXPECT_TRUE(BarIsFull(app));
    EXPECT_EQ(Read(Stored(app)), body);
    app.Click("onPressedDownloadOrInstallButton");
    EXPECT_TRUE(app.Active("HowToPlayScreen"));
    EXPECT_EQ(app.LogCount("StartLoading"), 1u);
  }
}

TEST_F(DownloadCommitTest, APressWhileTheFileIsMovingIntoPlaceStartsOverAsADoublePress) {
  AppHarness app;
  app.Build();
  Select(app, std::nullopt);
  Gate disk;
  BackgroundTask<Status> held = HoldTheDiskLane(app, disk);
  app.Click("onPressedDownloadOrInstallButton");
  const std::string part = partial_download::DataPath(Stored(app));
  ASSERT_TRUE(app.RunUntil([&] {
    std::error_code error;
    return std::filesystem::file_size(part, error) == body.size() && !error;
  }));
  app.Frames(20);
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  app.Click("onPressedDownloadOrInstallButton");
  EXPECT_FALSE(app.Active("HowToPlayScreen"));
  EXPECT_EQ(app.LogCount("StartLoading"), 2u);
  disk.Open();
  ASSERT_TRUE(RunWatchingTheBar(app, [&] { return app.ui().OnDownloadindex == 2; }));
  EXPECT_EQ(Read(Stored(app)), body);
  // Only the second routine's outcome is written.
  EXPECT_EQ(app.LogCount("SaveWorldData : "), 1u);
  EXPECT_EQ(files.seen().size(), 2u);
}

TEST_F(DownloadCommitTest, APartLeftWholeIsCommittedWithoutItsBodyBeingFetchedAgain) {
  struct Case {
    const char* name;
    bool withDigest;
    std::string kept;        // the part's content
    std::string serverEtag;  // the server's version by then
    std::vector<std::string> ranges;  // the requests' Range headers
    bool bodySent;
  };
  std::string spoiled = body;
  spoiled[1000] ^= 1;
  const std::vector<Case> cases = {
      {"the digest checks it: no request", true, body, "\"v1\"", {}, false},
      {"no digest: a 416 with the same total", false, body, "\"v1\"", {"bytes=" + std::to_string(body.size()) + "-"}, false},
      {"a whole part with the wrong digest is fetched again", true, spoiled, "\"v1\"", {""}, true},
      {"a new version on the server is fetched whole", false, spoiled, "\"v2\"",
       {"bytes=" + std::to_string(body.size()) + "-"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.SetFile(body, c.serverEtag);
    const size_t before = files.seen().size();
    const uint64_t sentBefore = files.bytesSent();
    AppHarness app;
    app.Build();
    Select(app, c.withDigest ? std::optional(Sha256Of(body)) : std::nullopt);
    // What a kill between the last byte and the rename leaves.
    const std::string target = Stored(app);
    ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(target), c.kept));
    ASSERT_TRUE(partial_download::WriteInfo(target, {files.url(), c.kept.size(), "\"v1\"", ""}));
    app.Click("onPressedDownloadOrInstallButton");
    ASSERT_TRUE(RunWatchingTheBar(app, [&] { return app.ui().OnDownloadindex == 2 || !app.Toasts().empty(); }));
    EXPECT_TRUE(app.Toasts().empty());
    EXPECT_EQ(Read(target), body);
    std::vector<std::string> ranges;
    for (size_t i = before; i < files.seen().size(); ++i) ranges.push_back(files.seen()[i].range);
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(files.bytesSent() > sentBefore, c.bodySent);
    for (const auto& entry : std::filesystem::directory_iterator(app.dataDir())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace kribble::testing
