// The man page's example, taken as `man` prints it and run in a shell: it must do what it shows.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// A shell command's standard output and exit code.
std::pair<std::string, int> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The lines of the EXAMPLE section as man prints them, without their indent.
std::string ExampleOf(const std::string& page) {
  std::istringstream lines(page);
  std::string example;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') {
      inside = line == "EXAMPLE";
      continue;
    }
    const size_t text = line.find_first_not_of(' ');
    if (inside && text != std::string::npos) example += line.substr(text) + "\n";
  }
  return example;
}

TEST(ManPage, TheExampleRunsAsManPrintsItInAnyLocale) {
  const char* fromEnvironment = std::getenv("KRIBBLE_EXE");
  const fs::path exe = fromEnvironment ? fromEnvironment : KRIBBLE_BINARY_DIR "/main/kribble";
  const std::string page = KRIBBLE_BINARY_DIR "/kribble.1";
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    auto [printed, manCode] = Output(std::string("LC_ALL=") + locale + " MANWIDTH=120 man -l " + page + " 2>&1");
    ASSERT_EQ(manCode, 0) << printed;
    const std::string example = ExampleOf(printed);
    ASSERT_NE(example.find("kribble"), std::string::npos) << printed;

    // A user's shell with kribble on the path and a home of its own.
    kribble::testing::TempDir home;
    const std::string shell = "cd " + home.path() + " && env -i LC_ALL=" + locale + " HOME=" + home.path() +
                              " PATH=" + exe.parent_path().string() + ":/usr/bin:/bin timeout 120 sh 2>/dev/null <<'EXAMPLE'\n" +
                              example + "EXAMPLE\n";
    auto [output, code] = Output(shell);
    EXPECT_EQ(code, 0) << example << output;
    std::vector<std::string> replies;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      Json::Value value;
      std::istringstream one(line);
      ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), one, &value, nullptr)) << line;
      if (value.isMember("reply")) replies.push_back(value["reply"].asString());
    }
    // Every command ran: the tap reached the mode screen, whose texts are the reply.
    EXPECT_EQ(replies, std::vector<std::string>{"texts"}) << example << output;
    EXPECT_NE(output.find("ModeText0"), std::string::npos) << output;
  }
}

}  // namespace
