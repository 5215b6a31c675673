// Frame times of the windowed app: the mode screen with the model turning and the home screen with
// the promotion views, drawn at 540 x 960; texture uploads in steady frames; start to first frame.
// Runs kribble (next to this program, or $KRIBBLE_EXE) with a driver script and prints the figures.
// Needs a display: run it under `xvfb-run -a` for Mesa's software renderer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

namespace fs = std::filesystem;

namespace {

std::string FindKribble(const char* argv0) {
  if (const char* exe = std::getenv("KRIBBLE_EXE"); exe && *exe) return exe;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0);
  return (self.parent_path().parent_path() / "main" / "kribble").string();
}

struct Stats {
  double median = 0, p95 = 0, max = 0, startMs = 0;
  long uploads = 0, videoUploads = 0, texts = 0;
};

void Print(const char* what, const Stats& s, double limitMs) {
  // Video frames are new pictures, uploaded as they are decoded; nothing else may be uploaded.
  long steady = s.uploads - s.videoUploads;
  std::printf("%-38s median %5.2f ms  p95 %5.2f ms  max %5.2f ms  uploads %ld (+%ld video frames)  "
              "text rasterisations %ld  %s\n",
              what, s.median, s.p95, s.max, steady, s.videoUploads, s.texts,
              s.median < limitMs && steady == 0 && s.texts == 0 ? "ok" : "OVER TARGET");
}

}  // namespace

int main(int, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "window_frame: no DISPLAY; run it as `xvfb-run -a %s`\n", argv[0]);
    return 2;
  }
  std::string kribble = FindKribble(argv[0]);
  fs::path work = fs::temp_directory_path() / ("kribble-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "data");
  // The promotion views choose among cached media when the home screen is shown again.
  std::ofstream(work / "script.txt") << "wait 3.1\n"
                                        "touch\n"
                                        "wait-log video is downloaded 20\n"
                                        "wait 3\n"
                                        "tap SelectMode0\n"
                                        "tap BackFromSkinScreen\n"
                                        "frames 60\n"
                                        "frame-stats 30\n"  // warm-up
                                        "frame-stats 600\n"
                                        "tap SelectMode0\n"
                                        "frame-stats 30\n"
                                        "frame-stats 600\n"
                                        "quit\n";
  std::string command = "LIBGL_ALWAYS_SOFTWARE=1 '" + kribble + "' --data-dir '" + (work / "data").string() +
                        "' --pictures-dir '" + (work / "pictures").string() + "' --script '" +
                        (work / "script.txt").string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    std::fprintf(stderr, "window_frame: cannot run %s\n", kribble.c_str());
    return 1;
  }
  std::vector<Stats> replies;
  char buffer[1 << 16];
  std::string line;
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line = buffer;
    if (line.find("\"frame-stats\"") == std::string::npos) {
      if (line.find("\"reply\":\"error\"") != std::string::npos) std::fprintf(stderr, "%s", line.c_str());
      continue;
    }
    Json::Value v;
    std::istringstream in(line);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr)) continue;
    replies.push_back({v["medianMs"].asDouble(), v["p95Ms"].asDouble(), v["maxMs"].asDouble(),
                       v["startToFirstFrameMs"].asDouble(), v["textureUploads"].asInt64(),
                       v["videoFrameUploads"].asInt64(), v["textRasterisations"].asInt64()});
  }
  int code = pclose(pipe);
  fs::remove_all(work);
  if (replies.size() != 4) {
    std::fprintf(stderr, "window_frame: kribble ended early (status %d)\n", code);
    return 1;
  }
  std::printf("kribble window at 540 x 960, Mesa software renderer (LIBGL_ALWAYS_SOFTWARE=1)\n");
  Print("home screen with the promotion views", replies[1], 4.0);
  Print("mode screen with the model turning", replies[3], 4.0);
  std::printf("%-44s %6.1f ms  %s\n", "start to first drawn frame", replies[0].startMs,
              replies[0].startMs < 300 ? "ok" : "OVER TARGET");
  return 0;
}
