// The kribble executable loads FFmpeg only once a video is prepared and the window libraries only
// for a window: what a headless run has mapped is read from /proc while it waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs kribble headless on the script until it answers "get splashScreen", then returns what the
// process has mapped and ends it. Empty when it did not answer in time.
std::string MappedAtTheGet(const fs::path& dir, const std::string& script) {
  const char* fromEnvironment = std::getenv("KRIBBLE_EXE");
  const std::string exe = fromEnvironment ? fromEnvironment : KRIBBLE_BINARY_DIR "/main/kribble";
  std::ofstream(dir / "script.txt") << script << "wait-log this line never comes 60\n";
  std::vector<std::string> args = {exe,          "--headless", "--data-dir", (dir / "data").string(), "--pictures-dir",
                                   (dir / "pictures").string(), "--script", (dir / "script.txt").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int output[2];
  if (::pipe(output) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    return {};
  }
  // Bounded: the script's own wait-log ends the run after a minute whatever happens.
  std::string seen, maps;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(output[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("\"reply\":\"get\"") != std::string::npos) {
      std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
      maps.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      break;
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(output[0]);
  return maps;
}

TEST(LibrariesOnDemand, FfmpegOnceAVideoIsPreparedAndNoWindowLibrariesHeadless) {
  struct Case {
    const char* what;
    const char* script;
    bool ffmpeg;
  };
  const Case cases[] = {
      {"the first frame", "frames 1\nget splashScreen\n", false},
      {"the home screen playing the promotion video",
       "wait 3.2\ntouch\nframes 3\nwait-log video is downloaded 20\nwait 3\ntap SelectMode0\n"
       "tap BackFromSkinScreen\nwait-log Video Prepared 20\nget splashScreen\n",
       true},
  };
  for (const Case& c : cases) {
    fs::path dir = fs::temp_directory_path() / ("kribble-libraries-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string maps = MappedAtTheGet(dir, c.script);
    fs::remove_all(dir);
    ASSERT_NE(maps.find("libcurl"), std::string::npos) << c.what << ": kribble did not answer";
    EXPECT_EQ(maps.find("libavcodec") != std::string::npos, c.ffmpeg) << c.what;
    // Neither SDL nor any OpenGL library: the window looks its GL functions up only once it opens.
    for (const char* window : {"libSDL2", "libepoxy", "libGL", "libEGL"}) {
      EXPECT_EQ(maps.find(window), std::string::npos) << c.what << ": " << window;
    }
    // Nor the text layout, while no text has been laid out (FFmpeg brings Pango of its own).
    EXPECT_EQ(maps.find("libkribble_text"), std::string::npos) << c.what;
    if (!c.ffmpeg) {
      EXPECT_EQ(maps.find("libpango"), std::string::npos) << c.what;
      EXPECT_EQ(maps.find("libfontconfig"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
