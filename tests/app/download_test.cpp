// The download of the selected mode's file: progress, storage, the button's state, failures, and the
// hand-over of the stored file to the game.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/storage/sha256.hpp"
#include "tests/app/app_harness.hpp"
#include "tests/support/gate.hpp"

namespace kribble::testing {
namespace {

// The even length lets /half send two equal pieces of 500 bytes, so the first one gives exactly
// 500 / 1000 = 0.5, shown as "+50 %".
const std::string kBody(1000, 'k');

// The figures the download display logged, in order.
std::vector<std::string> ProgressFigures(AppHarness& app) {
  // The figures stay text as logged, so tests compare them with "1" or "0" and not with floats.
  const std::string prefix = "Checking the progress : ";
  std::vector<std::string> figures;
  for (const auto& e : app.log().entries) {
    if (e.text.starts_with(prefix)) figures.push_back(e.text.substr(prefix.size()));
  }
  return figures;
}

// The position of the first log line with this text, or the number of lines when there is none.
size_t LogIndex(AppHarness& app, const std::string& text) {
  // The whole text must match, unlike the prefix match above. A missing line gets an index past
  // the others: on the left of an EXPECT_LT it fails the test, but on the right it would pass, so
  // a test that compares positions should also count the lines.
  const auto& entries = app.log().entries;
  size_t i = 0;
  while (i < entries.size() && entries[i].text != text) ++i;
  return i;
}

// The fixture runs a loopback server whose replies can be held at gates, so a test decides when a
// transfer moves on instead of relying on timing. gtest builds a new fixture for each test, so
// gates start closed and the request count starts at zero.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The routes are registered before Start(), because the server's own threads look them up once
    // it listens.
    httplib::Server& s = server_.server();
    s.Get("/file", [](const httplib::Request&, httplib::Response& r) { r.set_content(kBody, "application/octet-stream"); });
    // Sends the first half at once and the second half once the gate opens.
    s.Get("/half", [this](const httplib::Request&, httplib::Response& r) {
      // With a known length, httplib calls the provider again with the next offset until all bytes
      // are sent. Here that makes two calls: offset 0 sends bytes 0 to 499 at once, offset 500
      // waits and then sends 500 to 999.
      r.set_content_provider(kBody.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= kBody.size() / 2) halfGate_.Wait();
                               return sink.write(kBody.data() + offset, kBody.size() / 2);
                             });
    });
    // The first request waits at the gate; later ones answer "second" at once.
    s.Get("/twice", [this](const httplib::Request&, httplib::Response& r) {
      // The old value picks the branch, so the first request sees 0 and waits. The count is
      // already 1 by then, which tells the test thread that this request has reached the server.
      if (twiceCount_++ == 0) {
        firstGate_.Wait();
        r.set_content("first", "text/plain");
      } else {
        r.set_content("second", "text/plain");
      }
    });
    server_.Start();
  }
  void TearDown() override {
    // Both gates open before Stop(), since a handler still waiting at one could not return and let
    // the server finish. This also covers a test that ended early on a failed ASSERT, before
    // opening its gate.
    halfGate_.Open();
    firstGate_.Open();
    server_.Stop();
  }

  // The app past its splash with mode `index` selected and its file at `path` on the test server.
  void Select(AppHarness& app, int index, const std::string& path) {
    // The address and digest are set on the mode's own data. The digest is cleared because one
    // belonging to another file would make the download of kBody fail; a test that wants the check
    // sets it after this call.
    app.ui().ModsData[index]->ItemData.ItemFilesURL = server_.url(path);
    app.ui().ModsData[index]->ItemData.sha256.reset();
    app.ui().SelectMode(index);
  }
  std::string StoredPath(AppHarness& app, int index) {
    // No dot is added between the parts: the extension brings its own, as in "forest_friends" +
    // ".mcaddon". The path follows the item's current data, so call this after changing the id or
    // extension.
    const app::ItemClassRoot& item = app.ui().ModsData[index]->ItemData;
    return app.dataDir() + "/" + item.ItemId + item.ItemExtention;
  }
  static std::string Read(const std::string& path) {
    // A failed read becomes a text that no route here serves, so the comparison fails with a
    // readable message instead of reading an absent result.
    auto bytes = Storage::ReadAll(path);
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
  }

  // Members are destroyed in reverse order, so the gates and the counter go before the server. The
  // handlers reach them through this, which is why TearDown() has to stop the server first.
  LoopbackServer server_;
  Gate halfGate_;
  Gate firstGate_;
  // Atomic because the server's threads raise it while the test thread polls it.
  std::atomic<int> twiceCount_{0};
};

TEST_F(DownloadTest, StoresTheBodyInTheDataDirectoryAndTurnsTheButtonToPlay) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/file");
  app.Click("onPressedDownloadOrInstallButton");
  // Index 2 is the downloaded state, in which the button reads "play"; it stays 0 after a failure.
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  EXPECT_EQ(Read(StoredPath(app, 0)), kBody);
  EXPECT_TRUE(app.ui().ModsData[0]->isDownloaded);
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+100 %");
  for (const char* line : {"StartLoading", "SaveWorldData : ", "extention : .mcaddon", "ItemId : forest_friends"})
    EXPECT_EQ(app.LogCount(line), 1u) << line;
  EXPECT_EQ(app.LogCount("Download with url : " + server_.url("/file")), 1u);
  EXPECT_EQ(app.LogCount(StoredPath(app, 0)), 1u);
  // The display is full before the file is written, and the lines come in the routine's order.
  ASSERT_FALSE(ProgressFigures(app).empty());
  EXPECT_EQ(ProgressFigures(app).back(), "1");
  const size_t full = LogIndex(app, "Checking the progress : 1");
  EXPECT_LT(LogIndex(app, "StartLoading"), LogIndex(app, "Download with url : " + server_.url("/file")));
  EXPECT_LT(full, LogIndex(app, "SaveWorldData : "));
  EXPECT_LT(LogIndex(app, "SaveWorldData : "), LogIndex(app, "extention : .mcaddon"));
  EXPECT_LT(LogIndex(app, "extention : .mcaddon"), LogIndex(app, "ItemId : forest_friends"));
  EXPECT_LT(LogIndex(app, "ItemId : forest_friends"), LogIndex(app, StoredPath(app, 0)));

  // Pressed again, the button goes on to the last page without a request.
  app.Click("onPressedDownloadOrInstallButton");
  EXPECT_TRUE(app.Active("HowToPlayScreen"));
  // The count is still 1, so the second press did not start another download.
  EXPECT_EQ(app.LogCount("StartLoading"), 1u);
}

TEST_F(DownloadTest, ShowsTheProgressWhileTheTransferIsHalfDone) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/half");
  app.ui().onPressedDownloadOrInstallButton();
  // The state cannot slip by between two frames: the second half waits at the gate, so the display
  // rests at 50 until the test opens it.
  EXPECT_TRUE(app.RunUntil([&] { return app.TextOf("downloadingText").text() == "+50 %"; }));
  EXPECT_FLOAT_EQ(app.Object("downloadingImageSlider").GetComponent<Image>()->fillAmount(), 0.5f);
  EXPECT_TRUE(app.log().Contains("Checking the progress : 0.5"));
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  halfGate_.Open();
  EXPECT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
}

TEST_F(DownloadTest, AnHttpErrorShowsItsStatusLineAndPutsTheBarBackAtZero) {
  AppHarness app;
  app.Build();
  // No route has this path, so httplib answers 404 with its standard reason phrase.
  Select(app, 0, "/missing");
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"HTTP/1.1 404 Not Found"});
  EXPECT_FLOAT_EQ(app.Object("downloadingImageSlider").GetComponent<Image>()->fillAmount(), 0.0f);
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  EXPECT_EQ(app.ui().OnDownloadindex, 0);
  EXPECT_FALSE(app.ui().ModsData[0]->isDownloaded);
  EXPECT_FALSE(Storage::Exists(StoredPath(app, 0)));
  // The finished transfer fills the bar first; the error then puts it back.
  const std::vector<std::string> figures = ProgressFigures(app);
  // Guards the end() - 2 below, which would be out of range on a shorter list.
  ASSERT_GE(figures.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(figures.end() - 2, figures.end()), (std::vector<std::string>{"1", "0"}));
  // The toast lasts one second.
  app.test().time().SetStep(0.25);
  // Five frames of 0.25 s make 1.25 s, past the toast's one second; four would land just on it.
  app.Frames(5);
  EXPECT_TRUE(app.Toasts().empty());
}

TEST_F(DownloadTest, AnUnreachableHostShowsTheRequestsErrorText) {
  AppHarness app;
  app.Build();
  // Nothing listens on this port, so the connection fails and there is no status line to show. The
  // error's wording is left open: the test asks that it is not empty and that the log has the same
  // text as the toast.
  app.ui().ModsData[0]->ItemData.ItemFilesURL = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/file";
  app.ui().SelectMode(0);
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  const std::string error = app.Toasts().front();
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(app.log().Contains("Download failed: " + error));
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");
}

TEST_F(DownloadTest, PressingTwiceStopsTheFirstAndStoresOnlyTheSecond) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/twice");
  app.ui().onPressedDownloadOrInstallButton();
  // The second press must come after the first request has arrived. Otherwise the second
  // download's request could be the one that gets held at the gate.
  ASSERT_TRUE(app.RunUntil([&] { return twiceCount_ == 1; }));
  // The handle is copied before the second press puts a new routine in DownloadRoutine, so it
  // still tells about the first one.
  const RoutineHandle first = app.ui().DownloadRoutine;
  app.ui().onPressedDownloadOrInstallButton();
  // Checked before any frame runs: the press itself stops the old routine.
  EXPECT_FALSE(first.running());
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  EXPECT_EQ(Read(StoredPath(app, 0)), "second");
  // The first reply is let go after the second file is stored. The frames that follow give a late
  // result the chance to overwrite the file or write its lines again.
  firstGate_.Open();
  app.Frames(30);
  EXPECT_EQ(Read(StoredPath(app, 0)), "second");
  EXPECT_EQ(app.LogCount("SaveWorldData : "), 1u);
}

TEST_F(DownloadTest, ADamagedBodyIsNotStored) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/file");
  // This has the length of a SHA-256 digest, 64 hex digits for 32 bytes, but is not the body's.
  app.ui().ModsData[0]->ItemData.sha256 = std::string(64, '0');
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Download is damaged, please try again"});
  EXPECT_FALSE(Storage::Exists(StoredPath(app, 0)));
  // A body that fails its digest does not get as far as SaveWorldData's lines.
  EXPECT_EQ(app.LogCount("SaveWorldData : "), 0u);
  EXPECT_EQ(ProgressFigures(app).back(), "0");
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");

  // The right digest lets the same body through.
  app.ui().ModsData[0]->ItemData.sha256 =
      Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(kBody.data()), kBody.size()));
  // The same app is used again, which shows that a failed check does not block a later try.
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  EXPECT_EQ(Read(StoredPath(app, 0)), kBody);
}

TEST_F(DownloadTest, AFailedWriteShowsItsReasonAndLeavesTheModeNotDownloaded) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/file");
  // The folder does not exist, so storing fails although the server and the body are fine.
  app.ui().MobileEnvironmentPath = app.dataDir() + "/no-such-folder";
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  const std::string toast = app.Toasts().front();
  EXPECT_TRUE(toast.starts_with("Could not save the file: ")) << toast;
  // Some reason must follow the prefix; its wording is not compared.
  EXPECT_GT(toast.size(), std::string("Could not save the file: ").size());
  EXPECT_TRUE(app.log().Contains("SaveWorldData failed: "));
  EXPECT_FALSE(app.ui().ModsData[0]->isDownloaded);
  EXPECT_EQ(app.ui().OnDownloadindex, 0);
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");
}

TEST_F(DownloadTest, ADownloadWhoseModeIsNoLongerShownLeavesTheSharedDisplayAlone) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/half");
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return app.TextOf("downloadingText").text() == "+50 %"; }));
  app.ui().BackFromSkinScreen();
  app.ui().SelectMode(1);
  // Taken after mode 1 is selected, so the progress lines mode 0 logged while it was shown are not
  // counted in the loop below.
  const size_t progressLines = app.log().entries.size();
  halfGate_.Open();
  // The wait is on the mode's own flag. OnDownloadindex belongs to the mode on screen and stays 0
  // here, so waiting for 2 would not end.
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().ModsData[0]->isDownloaded; }));
  // Mode 0's file is stored, but mode 1 keeps its own state on the shared controls.
  EXPECT_EQ(Read(StoredPath(app, 0)), kBody);
  EXPECT_EQ(app.ui().OnDownloadindex, 0);
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");
  for (size_t i = progressLines; i < app.log().entries.size(); ++i)
    EXPECT_FALSE(app.log().entries[i].text.starts_with("Checking the progress")) << app.log().entries[i].text;
  app.ui().BackFromSkinScreen();
  app.ui().SelectMode(0);
  // Back on mode 0, the button takes its text from that mode's own state, although the download
  // ended while another mode was shown.
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
}

TEST_F(DownloadTest, AnEmptyExtensionStoresTheFileUnderTheBareItemId) {
  AppHarness app;
  app.Build();
  Select(app, 2, "/file");
  app.ui().ModsData[2]->ItemData.ItemExtention = "";
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  // The expected name is written out, so it does not depend on how StoredPath() joins the parts.
  EXPECT_EQ(Read(app.dataDir() + "/frost_guardians"), kBody);
}

TEST_F(DownloadTest, TheDownloadedStateLastsForTheRunOnly) {
  // The folder is declared outside the block so that it outlives the first app, which is destroyed
  // at the block's end before the second one starts on the same data.
  TempDir data;
  {
    AppHarness app({.dataDir = data.path()});
    app.Build();
    Select(app, 1, "/file");
    app.ui().onPressedDownloadOrInstallButton();
    ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
    app.ui().NextInstallFile();
    app.ui().BackToHome();
    app.ui().BackFromSkinScreen();
    app.ui().SelectMode(1);
    EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
  }
  AppHarness restarted({.dataDir = data.path()});
  restarted.Build();
  restarted.ui().SelectMode(1);
  // The file is still there, so the "Download" below shows that the button's state is not worked
  // out from what is on disk.
  EXPECT_TRUE(Storage::Exists(data.path() + "/desert_nomads.mcaddon"));
  EXPECT_EQ(restarted.TextOf("downloadInstallText").text(), "Download");
}

TEST_F(DownloadTest, ThePlayButtonHandsTheStoredFileToTheContentOpener) {
  AppHarness app;
  app.Build();
  Select(app, 0, "/file");
  app.ui().onPressedDownloadOrInstallButton();
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  // This second press opens the last page, where the play button is.
  app.ui().onPressedDownloadOrInstallButton();
  app.Click("OnPlayButtonPressed");
  auto opened = app.EventsNamed("open-file");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Field("path"), StoredPath(app, 0));
}

TEST_F(DownloadTest, ThePlayButtonWithoutAStoredFileLogsThePluginsLineOnceAndOpensNothing) {
  AppHarness app;
  app.Build();
  app.ui().SelectMode(2);
  // Called directly, without a download first, so the new data directory has no file for mode 2.
  app.ui().OnPlayButtonPressed();
  const std::string path = StoredPath(app, 2);
  EXPECT_EQ(app.LogCount("File does not exist at path or permission denied: " + path), 1u);
  EXPECT_TRUE(app.EventsNamed("open-file").empty());
  EXPECT_TRUE(app.Toasts().empty());
}

// Runs SaveWorldData as a step of a routine on the controller; saved gets its outcome.
kribble::Routine SaveWorldDataInto(app::UIMAnager* ui, std::vector<uint8_t> bytes, std::string extention,
                                   std::string ItemId, std::optional<kribble::Status>* saved) {
  *saved = co_await ui->SaveWorldData(std::move(bytes), std::move(extention), std::move(ItemId));
}

TEST(SaveWorldData, RefusesANameThatWouldLeaveTheDataDirectory) {
  AppHarness app;
  app.Build();
  // No button is pressed in this test, so it makes this call itself before saving.
  app.ui().GetEnvironmentPath();
  // The extension is empty, so the id is the whole name: a path to the parent's folder, one into a
  // subfolder, the parent itself, and an empty name, which would leave the data directory's own
  // path.
  for (const char* id : {"../escape", "a/b", "..", ""}) {
    std::optional<kribble::Status> saved;
    // The routine writes through the pointer to saved, so the loop waits for the outcome before
    // this round's variable goes away.
    app.ui().StartRoutine(SaveWorldDataInto(&app.ui(), {1}, "", id, &saved));
    ASSERT_TRUE(app.RunUntil([&] { return saved.has_value(); })) << id;
    EXPECT_FALSE(saved->ok()) << id;
  }
  // "../escape" would have landed beside the data directory, so that is where the test looks.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(app.dataDir()).parent_path() / "escape"));
}

// The file is written on the disk lane: frames go on while it waits, its lines come at once and the
// outcome once the file is there.
TEST(SaveWorldData, WritesOnTheDiskLaneWhileFramesGoOn) {
  AppHarness app;
  app.Build();
  app.ui().GetEnvironmentPath();
  Gate disk;
  // This job takes the disk lane first and stays at the gate, so the write queued next has to wait
  // behind it.
  BackgroundTask<bool> held = RunInBackground(app.engine(), BackgroundLane::Disk, [&disk] { return disk.Wait(); });
  std::optional<kribble::Status> saved;
  app.ui().StartRoutine(SaveWorldDataInto(&app.ui(), {1, 2, 3}, ".mcworld", "held", &saved));
  const std::string path = app.dataDir() + "/held.mcworld";
  // No frame has run yet: StartRoutine() runs the routine up to its first wait, and the lines are
  // logged before that.
  EXPECT_EQ(app.LogCount("SaveWorldData : "), 1u);
  EXPECT_EQ(app.LogCount(path), 1u);
  app.Frames(5);
  // An empty optional means the routine is still waiting, which differs from a finished save that
  // failed.
  EXPECT_FALSE(saved.has_value());
  EXPECT_FALSE(std::filesystem::exists(path));
  disk.Open();
  ASSERT_TRUE(app.RunUntil([&] { return saved.has_value(); }));
  EXPECT_TRUE(saved->ok()) << saved->error();
  Result<std::vector<uint8_t>> written = Storage::ReadAll(path);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kribble::testing
