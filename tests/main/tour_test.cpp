// The kribble executable walks the built-in tour against the demo server: the whole road, headless.
#include <gtest/gtest.h>

#include <json/json.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Starts the built executable as a separate process with a script and judges it from outside: its
// exit code, the JSON lines on standard output, the text on standard error and the files it
// leaves. RunKribbleText runs the command through a shell, and RunKribble parses that output into
// a KribbleRun. The Tour fixture gives each test an empty folder for data, pictures and scripts,
// so a test puts its input files there before the run and looks at the results after it.
struct KribbleRun {
  int exitCode = -1;
  std::vector<Json::Value> lines;
};

// Runs kribble with arguments: its exit code and standard output; standard error goes to errorPath.
std::pair<int, std::string> RunKribbleText(const std::string& arguments, const std::string& errorPath = "/dev/null") {
  // CTest names the executable; run by hand, the test takes the one of its own build.
  const char* fromEnvironment = std::getenv("KRIBBLE_EXE");
  const std::string exe = fromEnvironment ? fromEnvironment : KRIBBLE_BINARY_DIR "/main/kribble";
  // The shell splits this string at spaces, which lets callers pass several options as one string.
  // A run that hangs is ended by timeout after 120 seconds with code 124, which differs from the 0
  // and 2 the tests expect.
  std::string command = std::string("timeout 120 ") + exe + " " + arguments + " 2>" + errorPath;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose waits for the process, so files it wrote are complete once this function returns. The
  // output has to be read to its end first, or a full pipe could leave the process blocked.
  int status = pclose(pipe);
  // An end other than a normal exit becomes -1, which cannot be mistaken for an exit code, since
  // those run from 0 to 255.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Runs kribble with arguments, standard output captured as JSON lines.
KribbleRun RunKribble(const std::string& arguments, const std::string& errorPath = "/dev/null") {
  KribbleRun run;
  auto [code, output] = RunKribbleText(arguments, errorPath);
  run.exitCode = code;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    Json::Value v;
    std::istringstream one(line);
    // EXPECT, because ASSERT returns without a value and does not compile in a function that
    // returns one. A line that is not JSON fails the calling test, and reading goes on.
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), one, &v, nullptr)) << line;
    run.lines.push_back(v);
  }
  return run;
}

class Tour : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("kribble-tour-" + std::to_string(::getpid()));
    // Clears what a killed test process with the same id may have left, as its TearDown did not
    // run.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Both folders lie inside dir, so a run leaves the user's own data and pictures alone. The
  // script is pasted as given and must be a full path or one relative to the working directory.
  std::string Args(const std::string& script) {
    return "--headless --data-dir " + (dir / "data").string() + " --pictures-dir " + (dir / "pictures").string() +
           " --script " + script;
  }
  fs::path dir;
};

TEST_F(Tour, WalksTheWholeRoadFromSplashToTheHandOver) {
  KribbleRun run = RunKribble(Args(std::string(KRIBBLE_SOURCE_DIR) + "/assets/tour.txt"));
  ASSERT_EQ(run.exitCode, 0);
  std::vector<std::string> texts;
  std::string openedFile, galleryFile;
  std::vector<std::string> getTexts;
  std::vector<size_t> toastCounts;
  // The lines are const, so asking for a key that a line lacks gives null and adds nothing. That
  // is why each line can be asked for both "reply" and "event".
  for (const auto& l : run.lines) {
    // Each get of the toast parent adds its number of children, in script order: one toast while
    // it shows, none once it has gone.
    if (l["reply"] == "get" && l["path"].asString().ends_with("ToastParent")) toastCounts.push_back(l["children"].size());
    if (l["event"] == "log") texts.push_back(l["text"].asString());
    if (l["event"] == "open-file") openedFile = l["path"].asString();
    if (l["event"] == "gallery") galleryFile = l["path"].asString();
    if (l["reply"] == "get" && l.isMember("text")) getTexts.push_back(l["text"].asString());
    // Checked for each line, so a script command that fails is reported with its whole reply even
    // when the texts below still match.
    EXPECT_NE(l["reply"], "error") << l.toStyledString();
  }
  // Stops here when replies are missing, since the lines below index the first four.
  ASSERT_GE(getTexts.size(), 4u);
  EXPECT_EQ(getTexts[0], "Loading  50 %");
  EXPECT_EQ(getTexts[1], "Tap to Continue");
  EXPECT_NE(getTexts[2], "+0 %") << "the bar moves while the file arrives";
  EXPECT_EQ(getTexts[3], "play");
  EXPECT_EQ(openedFile, (dir / "data" / "forest_friends.mcaddon").string());
  EXPECT_TRUE(fs::is_regular_file(openedFile));
  EXPECT_EQ(galleryFile, (dir / "pictures" / "3VUvaru" / "Skin.png").string());
  EXPECT_TRUE(fs::is_regular_file(galleryFile));
  EXPECT_EQ(toastCounts, (std::vector<size_t>{1, 0})) << "the T key's toast, gone a second later";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "All Data arrives sucessfully"), texts.end());
}

TEST_F(Tour, ABadContentFileStopsBeforeTheFirstFrame) {
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before kribble starts.
  std::ofstream(dir / "bad.toml") << "[controller]\nloadingTime = \"soon\"\n";
  std::ofstream(dir / "script.txt") << "frames 1\n";
  KribbleRun run = RunKribble("--content " + (dir / "bad.toml").string() + " " + Args((dir / "script.txt").string()));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.lines.empty()) << "no frame ran";
}

TEST_F(Tour, TheSettingsStoresStartUpWarningReachesStandardOutputAndTheLogFile) {
  // An output stream does not create folders, so the data directory has to exist before the
  // settings file can be put in it.
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "settings.ini") << "not a setting\n";
  std::ofstream(dir / "script.txt") << "quit\n";
  KribbleRun run = RunKribble(Args((dir / "script.txt").string()));
  EXPECT_EQ(run.exitCode, 0);
  const std::string settings = (dir / "data" / "settings.ini").string();
  // The name the file is moved to is not fixed here, so the warning is compared only up to that
  // point.
  const std::string start = "Settings file " + settings + " is unreadable (line 1 has no '='); moved aside to ";
  bool seen = false;
  for (const Json::Value& line : run.lines) {
    if (line["event"].asString() == "log" && line["text"].asString().starts_with(start)) {
      EXPECT_EQ(line["level"].asString(), "warning");
      seen = true;
    }
  }
  EXPECT_TRUE(seen) << "the warning did not reach standard output";
  std::ifstream logFile(dir / "data" / "kribble.log");
  std::stringstream logText;
  logText << logFile.rdbuf();
  // Searched for anywhere in the text, because the log file puts the time and the level before
  // each entry.
  EXPECT_NE(logText.str().find(start), std::string::npos) << logText.str();
}

TEST_F(Tour, VersionAndHelpPrintAndSucceed) {
  auto [versionCode, version] = RunKribbleText("--version");
  EXPECT_EQ(versionCode, 0);
  EXPECT_EQ(version, std::string("kribble ") + KRIBBLE_VERSION + "\n");
  // The comparison above takes its expected text from a macro and would also hold for an empty
  // version; the dot rules that out.
  EXPECT_TRUE(std::string(KRIBBLE_VERSION).find('.') != std::string::npos) << KRIBBLE_VERSION;
  auto [helpCode, help] = RunKribbleText("--help");
  EXPECT_EQ(helpCode, 0);
  EXPECT_NE(help.find("--version"), std::string::npos) << help;
  EXPECT_NE(help.find("exit codes"), std::string::npos) << help;
}

TEST_F(Tour, StartingSweepsWhatKilledRunsLeftInTheDataDirectoryAndTheAlbum) {
  const fs::path data = dir / "data";
  const fs::path album = dir / "pictures" / "3VUvaru";
  fs::create_directories(data);
  fs::create_directories(album);
  auto put = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
  // The same side file goes with the part that is kept and with the retired mode's, so only the
  // mode's presence in the content tells the two apart.
  const std::string info =
      "kribble partial download 1\naddress http://127.0.0.1:9/a\nlength 100\netag \"e\"\nlast-modified \nend\n";
  // Temporary files are named with a dot, the target's name, ".tmp-" and 16 hexadecimal digits.
  // The sweep has to remove them in the data directory and in the album alike.
  put(data / ".settings.ini.tmp-00112233445566ff", "x");
  put(data / ".forest_friends.mcaddon.tmp-0123456789abcdef", "x");
  put(album / ".skin.png.tmp-0123456789abcdef", "x");
  put(album / "skin.png", "picture");
  // A part of a mode the demo content has, with its side file: kept for the next press.
  put(data / ".forest_friends.mcaddon.part", "part");
  put(data / ".forest_friends.mcaddon.part-info", info);
  // A part of a mode that is gone, and one without its side file.
  put(data / ".retired_mode.mcaddon.part", "part");
  put(data / ".retired_mode.mcaddon.part-info", info);
  put(data / ".desert_nomads.mcaddon.part", "part");
  // A file that matches none of the program's own patterns must survive the sweep.
  put(data / "notes.txt", "someone else's");
  std::ofstream(dir / "script.txt") << "frames 1\n";
  KribbleRun run = RunKribble(Args((dir / "script.txt").string()));
  ASSERT_EQ(run.exitCode, 0);
  for (const char* gone : {".settings.ini.tmp-00112233445566ff", ".forest_friends.mcaddon.tmp-0123456789abcdef",
                           ".retired_mode.mcaddon.part", ".retired_mode.mcaddon.part-info", ".desert_nomads.mcaddon.part"}) {
    EXPECT_FALSE(fs::exists(data / gone)) << gone;
  }
  EXPECT_FALSE(fs::exists(album / ".skin.png.tmp-0123456789abcdef"));
  for (const char* kept : {".forest_friends.mcaddon.part", ".forest_friends.mcaddon.part-info", "notes.txt"}) {
    EXPECT_TRUE(fs::exists(data / kept)) << kept;
  }
  EXPECT_TRUE(fs::exists(album / "skin.png"));
}

// A file that cannot be opened gives an empty string, so comparing it with an expected message
// fails instead of stopping the test.
std::string FileText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Keeps the order and the duplicates, so callers can count how often a text was logged.
std::vector<std::string> LogTexts(const KribbleRun& run) {
  std::vector<std::string> texts;
  for (const Json::Value& line : run.lines) {
    if (line["event"] == "log") texts.push_back(line["text"].asString());
  }
  return texts;
}

size_t EventCount(const KribbleRun& run, const std::string& event) {
  return static_cast<size_t>(
      std::count_if(run.lines.begin(), run.lines.end(), [&](const Json::Value& l) { return l["event"] == event; }));
}

// Covers a data directory that is itself a file and one that lies below a file. Args is not used
// because it fixes the data directory and adds --headless, while both are varied here.
TEST_F(Tour, ADataDirectoryThatIsAFileIsABadCommandLineThatSaysSo) {
  std::ofstream(dir / "file") << "not a folder";
  std::ofstream(dir / "script.txt") << "frames 1\n";
  struct Case {
    fs::path dataDir;
    std::string message;
  } cases[] = {
      {dir / "file", "kribble: the data directory " + (dir / "file").string() + " is not a directory\n"},
      {dir / "file" / "kribble", "kribble: cannot use the data directory " + (dir / "file" / "kribble").string() + ": " +
                                     (dir / "file").string() + " is not a directory\n"},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"--headless", ""}) {
      SCOPED_TRACE(c.dataDir.string() + " " + mode);
      KribbleRun run = RunKribble(std::string(mode) + " --data-dir " + c.dataDir.string() + " --pictures-dir " +
                                      (dir / "pictures").string() + " --script " + (dir / "script.txt").string(),
                                  (dir / "stderr.txt").string());
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_TRUE(run.lines.empty()) << "no frame ran";
      // The shell empties stderr.txt at each run, so an exact match means that this run printed
      // the message once and nothing else.
      EXPECT_EQ(FileText(dir / "stderr.txt"), c.message);
    }
  }
  EXPECT_EQ(FileText(dir / "file"), "not a folder");
}

TEST_F(Tour, ALogFileThatCannotBeWrittenIsSaidOnceOnStandardError) {
  // A directory where the log should be; without root, also a data directory that is read-only.
  std::vector<std::pair<fs::path, std::string>> cases;
  // A directory in the log file's place makes opening it for writing fail for root as well, so
  // this case holds for any user.
  fs::create_directories(dir / "blocked" / "kribble.log");
  cases.emplace_back(dir / "blocked", std::strerror(EISDIR));
  // Root may write whatever the permission bits say, so the read-only case would not fail for it.
  if (::geteuid() != 0) {
    fs::create_directories(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    cases.emplace_back(dir / "read-only", std::strerror(EACCES));
  }
  std::ofstream(dir / "script.txt") << "frames 2\n";
  for (const auto& [dataDir, reason] : cases) {
    SCOPED_TRACE(dataDir.string());
    KribbleRun run = RunKribble("--headless --data-dir " + dataDir.string() + " --pictures-dir " +
                                    (dir / "pictures").string() + " --script " + (dir / "script.txt").string(),
                                (dir / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.lines.empty()) << "the run goes on without its log file";
    // With two frames run, the exact match also shows that the warning is not repeated per frame.
    EXPECT_EQ(FileText(dir / "stderr.txt"), "kribble: warning: cannot write the log file " +
                                                (dataDir / "kribble.log").string() + ": " + reason +
                                                "; this run keeps no log file\n");
    // Deleting an entry needs write permission on its folder, so it is given back before TearDown
    // removes the tree.
    fs::permissions(dataDir, fs::perms::owner_all);
  }
}

TEST_F(Tour, OfflineTheSkinIsNotSavedAndTheMonitorPingsNothingUntilTheNetworkIsBack) {
  // The waits add up to 3.2 + 10 = 13.2 s, which takes in the check at the start and the one at 10
  // s but ends well before one at 20 s.
  std::ofstream(dir / "offline.txt") << "net offline\nwait 3.2\ntouch\ntap SelectMode0\ntap ExportGallery\ntexts\n"
                                        "wait 10\nquit\n";
  KribbleRun offline = RunKribble(Args((dir / "offline.txt").string()));
  ASSERT_EQ(offline.exitCode, 0);
  const std::vector<std::string> offlineLog = LogTexts(offline);
  EXPECT_EQ(EventCount(offline, "gallery"), 0u);
  EXPECT_EQ(EventCount(offline, "ping"), 0u);
  EXPECT_FALSE(fs::exists(dir / "pictures" / "3VUvaru" / "Skin.png"));
  EXPECT_EQ(std::count(offlineLog.begin(), offlineLog.end(), "CheckInternet: internet not available"), 2)
      << "the first check and the one 10 s later";
  EXPECT_EQ(std::count(offlineLog.begin(), offlineLog.end(), "CheckInternet: internet available"), 0);
  bool toast = false;
  for (const Json::Value& line : offline.lines) {
    if (line["reply"] != "texts") continue;
    for (const Json::Value& text : line["texts"]) toast = toast || text["text"] == "Please check Your Connection";
  }
  EXPECT_TRUE(toast) << "the no-internet toast is on show";

  // Back online, the next check pings and the same button saves the skin.
  std::ofstream(dir / "online.txt") << "net offline\nwait 3.2\nnet online\ntouch\ntap SelectMode0\n"
                                       "wait-log CheckInternet: internet available 20\ntap ExportGallery\n"
                                       // The save is told in a later frame, with the rating panel.
                                       "wait-for CloseRatingPanel\nquit\n";
  KribbleRun online = RunKribble(Args((dir / "online.txt").string()));
  ASSERT_EQ(online.exitCode, 0);
  EXPECT_EQ(EventCount(online, "ping"), 1u);
  EXPECT_EQ(EventCount(online, "gallery"), 1u);
  // The first run was shown to leave no such file, so this one comes from the online run in the
  // same folder.
  EXPECT_TRUE(fs::is_regular_file(dir / "pictures" / "3VUvaru" / "Skin.png"));
}

// One name that does not exist and one option without its value; both end with 2, the code of a
// bad command line.
TEST_F(Tour, UnknownOptionsAreRefused) {
  EXPECT_EQ(RunKribble("--bogus").exitCode, 2);
  EXPECT_EQ(RunKribble("--data-dir").exitCode, 2);
}

}  // namespace
