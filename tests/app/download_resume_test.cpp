// The download across failures: transient ones tried again with growing pauses, a cut or killed
// download continued where it stopped, and the stored file always whole and checked, or absent.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

#include "engine/storage/partial_download.hpp"
#include "tests/app/app_harness.hpp"
#include "tests/support/file_server.hpp"
#include "tests/support/test_bodies.hpp"

namespace kribble::testing {
namespace {

uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

std::vector<std::string> Lines(AppHarness& app, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : app.log().entries) {
    if (e.text.starts_with(prefix)) found.push_back(e.text);
  }
  return found;
}

std::vector<float> Figures(AppHarness& app) {
  std::vector<float> figures;
  for (const std::string& line : Lines(app, "Checking the progress : ")) {
    figures.push_back(std::stof(line.substr(std::string("Checking the progress : ").size())));
  }
  return figures;
}

class DownloadResumeTest : public ::testing::Test {
 protected:
  void SetUp() override { files.SetFile(body, "\"v1\""); }
  // Mode 0 with its file on the file server, checked by its digest.
  void Select(AppHarness& app) {
    app.ui().ModsData[0]->ItemData.ItemFilesURL = files.url();
    app.ui().ModsData[0]->ItemData.sha256 = Sha256Of(body);
    app.ui().SelectMode(0);
  }
  std::string Stored(AppHarness& app) {
    const app::ItemClassRoot& item = app.ui().ModsData[0]->ItemData;
    return app.dataDir() + "/" + item.ItemId + item.ItemExtention;
  }
  static std::string Read(const std::string& path) {
    auto bytes = Storage::ReadAll(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
  }
  // Only the stored file and the app's own files are left: no part, no side file, no temporary.
  static void ExpectNoLeftovers(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with(".")) << name;
    }
  }

  const std::string body = PatternText(600 * 1024, 'k');
  FileServer files;
};

TEST_F(DownloadResumeTest, TransientFailuresAreTriedAgainWithGrowingPausesBeforeTheLastIsShown) {
  struct Case {
    const char* name;
    std::vector<FileServer::Reply> replies;
    size_t requests;
    std::vector<std::string> pauses;  // the retry lines' pauses
    std::string toast;                // empty: stored
  };
  const std::vector<Case> cases = {
      {"four 503s", {{.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}}, 4, {"1", "2", "4"},
       "HTTP/1.1 503 Chosen"},
      {"404 at once", {{.status = 404}}, 1, {}, "HTTP/1.1 404 Chosen"},
      {"429 with Retry-After, then the file", {{.status = 429, .retryAfter = "3"}}, 2, {"3"}, ""},
      {"two cuts, then the rest", {{.cutAt = 100 * 1024}, {.cutAt = 400 * 1024}}, 3, {"1", "2"}, ""},
      {"Retry-After beyond a minute is not waited for", {{.status = 503, .retryAfter = "3600"}}, 1, {},
       "HTTP/1.1 503 Chosen"},
      {"headers past their limit", {{.status = 503, .header = "X-Fill: " + std::string(200 * 1024, 'a')}}, 1, {},
       "the reply's headers are larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = files.seen().size();
    for (const auto& reply : c.replies) files.Queue(reply);
    AppHarness app;
    app.Build();
    Select(app);
    app.Click("onPressedDownloadOrInstallButton");
    ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty() || app.ui().OnDownloadindex == 2; }));
    EXPECT_EQ(files.seen().size() - before, c.requests);
    std::vector<std::string> pauses;
    std::vector<float> times;
    for (const auto& e : app.log().entries) {
      if (!e.text.starts_with("Download interrupted (")) continue;
      const size_t in = e.text.rfind(" in ");
      pauses.push_back(e.text.substr(in + 4, e.text.size() - in - 6));
      times.push_back(e.time);
    }
    EXPECT_EQ(pauses, c.pauses);
    if (c.toast.empty()) {
      EXPECT_TRUE(app.Toasts().empty());
      EXPECT_EQ(Read(Stored(app)), body);
      ExpectNoLeftovers(app.dataDir());
      // A resumed download never shows less than it had: the kept bytes count from the start.
      const std::vector<float> figures = Figures(app);
      EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
    } else {
      EXPECT_EQ(app.Toasts(), std::vector<std::string>{c.toast});
      EXPECT_EQ(app.LogCount("Download failed: " + c.toast), 1u);
      EXPECT_FALSE(Storage::Exists(Stored(app)));
      EXPECT_EQ(Figures(app).back(), 0.0f);
    }
    EXPECT_EQ(app.LogCount("StartLoading"), 1u);
  }
}

TEST_F(DownloadResumeTest, WhateverTheServerDoesBetweenTriesTheStoredFileIsItsLastVersionOrAbsent) {
  const std::string second = PatternText(500 * 1024, 'S');
  const std::string third = PatternText(650 * 1024, 'T');
  struct Case {
    const char* name;
    std::vector<FileServer::Reply> replies;
    std::string stored;  // "" when nothing may be stored
  };
  const std::vector<Case> cases = {
      {"a new version after a cut", {{.cutAt = 300 * 1024, .thenFile = std::pair(second, "\"v2\"")}}, second},
      {"Range ignored after a cut", {{.cutAt = 300 * 1024}, {.ignoreRange = true}}, body},
      {"416 after a cut", {{.cutAt = 300 * 1024}, {.refuseRange = true}}, body},
      {"a new version twice, cut each time",
       {{.cutAt = 100 * 1024, .thenFile = std::pair(second, "\"v2\"")},
        {.cutAt = 400 * 1024, .thenFile = std::pair(third, "\"v3\"")}},
       third},
      {"cut four times", {{.cutAt = 10}, {.cutAt = 20}, {.cutAt = 30}, {.cutAt = 40}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.SetFile(body, "\"v1\"");
    for (const auto& reply : c.replies) files.Queue(reply);
    AppHarness app;
    app.Build();
    Select(app);
    // Without a digest: only the byte comparison below can tell a wrong splice.
    app.ui().ModsData[0]->ItemData.sha256.reset();
    app.Click("onPressedDownloadOrInstallButton");
    ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty() || app.ui().OnDownloadindex == 2; }));
    if (c.stored.empty()) {
      EXPECT_FALSE(Storage::Exists(Stored(app)));
      EXPECT_FALSE(app.Toasts().empty());
    } else {
      EXPECT_TRUE(app.Toasts().empty());
      EXPECT_TRUE(Read(Stored(app)) == c.stored) << "the stored file differs from the server's last version";
      ExpectNoLeftovers(app.dataDir());
    }
  }
}

TEST_F(DownloadResumeTest, APressWhileWaitingToTryAgainStartsOver) {
  files.Queue({.status = 503, .retryAfter = "30"});
  AppHarness app;
  app.Build();
  Select(app);
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return !Lines(app, "Download interrupted (").empty(); }));
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  EXPECT_EQ(app.test().engine().clock().unscaledTime() < 30.0f, true);
  EXPECT_EQ(app.LogCount("StartLoading"), 2u);
  EXPECT_EQ(files.seen().size(), 2u);
  EXPECT_EQ(Read(Stored(app)), body);
}

TEST_F(DownloadResumeTest, AResumedFileThatDoesNotMatchItsDigestIsDroppedWhole) {
  // The server changes the file under the same ETag: the continued part is wrong, and the digest
  // over the whole file tells.
  files.Queue({.cutAt = 200 * 1024});
  files.Queue({.status = 404});
  AppHarness app;
  app.Build();
  Select(app);
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  EXPECT_EQ(SizeOf(partial_download::DataPath(Stored(app))), 200u * 1024);
  files.SetFile(PatternText(600 * 1024, 'K'), "\"v1\"");
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return app.Toasts().size() == 2 || app.Toasts().back() != "HTTP/1.1 404 Chosen"; }));
  EXPECT_EQ(app.Toasts().back(), "Download is damaged, please try again");
  EXPECT_EQ(files.seen().back().range, "bytes=204800-");
  EXPECT_FALSE(Storage::Exists(Stored(app)));
  ExpectNoLeftovers(app.dataDir());
}

TEST_F(DownloadResumeTest, AFileSystemWithoutTheSpaceShowsItAtOnce) {
  files.Queue({.claimedLength = 1000000000000001});
  AppHarness app;
  app.Build();
  Select(app);
  app.ui().AddOnBodyLimit = ~uint64_t{0};
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Not enough free space: 1000000001 MB needed"});
  EXPECT_EQ(files.seen().size(), 1u);
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  ExpectNoLeftovers(app.dataDir());
}

TEST_F(DownloadResumeTest, AnEndlessBodyStopsAtTheLimitAndLeavesNothing) {
  files.Queue({.endless = true});
  AppHarness app;
  app.Build();
  Select(app);
  app.ui().AddOnBodyLimit = 1 << 20;
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return !app.Toasts().empty(); }));
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"the reply is larger than its limit of 1 MiB"});
  ExpectNoLeftovers(app.dataDir());
}

// Set in the child runs of the test below: the server's address and the data directory.
constexpr const char* kChildUrl = "KRIBBLE_KILLED_RUN_URL";
constexpr const char* kChildData = "KRIBBLE_KILLED_RUN_DATA";

// The test program again, running only the current test as its child run, its output in
// outputPath. A fresh process rather than a fork: a fork copies the allocator's lock as another
// thread (the file server's) may hold it, and the child then waits on it for ever.
pid_t StartChildRun(const std::string& url, const std::string& data, const std::string& tmp,
                    const std::string& outputPath) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> environment = {std::string(kChildUrl) + "=" + url, std::string(kChildData) + "=" + data,
                                          "TMPDIR=" + tmp};
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with("TMPDIR=")) environment.emplace_back(*e);
  }
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// A child process runs the app and presses the button; it is killed while its download is held at a
// chosen offset. Each new run continues from there, and the last one stores the file.
TEST_F(DownloadResumeTest, ADownloadKilledMidwayContinuesInTheNextRunAndStoresTheServersFile) {
  if (const char* url = std::getenv(kChildUrl)) {
    // The child run: gone with the test that started it, which kills it long before its end.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    AppHarness app({.dataDir = std::getenv(kChildData)});
    app.Build();
    Select(app);
    app.ui().ModsData[0]->ItemData.ItemFilesURL = url;
    app.ui().onPressedDownloadOrInstallButton();
    app.test().RunUntil([] { return false; }, 600);
    ::_exit(3);
  }
  TempDir data;
  TempDir scratch;  // the children's own temporary folders, which their kill leaves behind
  const std::string target = data.path() + "/forest_friends.mcaddon";
  const std::string part = partial_download::DataPath(target);
  const std::vector<uint64_t> holds = {50 * 1024, 260 * 1024, 590 * 1024};
  for (uint64_t hold : holds) {
    files.Queue({.cutAt = hold, .stallSeconds = 120});
    const std::string output = scratch.path() + "/child.txt";
    const pid_t child = StartChildRun(files.url(), data.path(), scratch.path(), output);
    ASSERT_GT(child, 0);
    // A slow machine takes its time to start the child's app; the server holds the download there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (SizeOf(part) < hold && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(SizeOf(part), hold) << "the child did not get to " << hold << ":\n" << Read(output);
    EXPECT_FALSE(Storage::Exists(target));
    EXPECT_TRUE(partial_download::ReadInfo(target));
  }
  // The last run is held near the end for a moment, long enough to be seen counting from the kept part.
  files.Queue({.cutAt = 595 * 1024, .stallSeconds = 0.5});
  AppHarness app({.dataDir = data.path()});
  app.Build();
  Select(app);
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2 || !app.Toasts().empty(); }));
  EXPECT_TRUE(app.Toasts().empty());
  EXPECT_EQ(Read(target), body);
  const std::vector<float> figures = Figures(app);
  EXPECT_TRUE(std::any_of(figures.begin(), figures.end(), [](float f) { return f > 0.98f && f < 1.0f; }));
  for (float f : figures) EXPECT_TRUE(f == 0.0f || f >= 590.0f / 600.0f - 0.001f) << f;
  const auto seen = files.seen();
  ASSERT_EQ(seen.size(), holds.size() + 2);
  EXPECT_EQ(seen[0].range, "");
  for (size_t i = 1; i <= holds.size(); ++i) EXPECT_EQ(seen[i].range, "bytes=" + std::to_string(holds[i - 1]) + "-");
  EXPECT_EQ(seen.back().range, "bytes=" + std::to_string(595 * 1024) + "-");
  ExpectNoLeftovers(data.path());
}

}  // namespace
}  // namespace kribble::testing
