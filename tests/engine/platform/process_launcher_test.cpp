/*
 * Starts real child processes and checks what they receive, how their end is reported and what
 * becomes of them when the launcher is destroyed. Children report through files in a temporary
 * directory or through their exit code, which the launcher passes to the callback given at launch.
 * The tests wait on futures or poll with a time limit, because a child runs at its own pace and
 * its callback arrives from another thread.
 */
#include "engine/platform/process_launcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/own_environment.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

using namespace std::chrono_literals;

TEST(ProcessLauncher, MissingProgramIsAnError) {
  ProcessLauncher launcher;
  Status status = launcher.Launch({"kribble-no-such-program", "x"});
  ASSERT_FALSE(status.ok());
  // A program that cannot be found has to be reported by Launch itself, not later through an exit
  // code, and must not be counted as running.
  EXPECT_NE(status.error().find("kribble-no-such-program"), std::string::npos) << status.error();
  EXPECT_EQ(launcher.runningCount(), 0u);
}

TEST(ProcessLauncher, ChildGetsArgumentsVerbatimAndQuietStandardStreams) {
  testing::TempDir dir;
  std::string out = dir / "report.txt";
  // A descriptor without close-on-exec, as a careless library might leave one.
  int leaked = ::dup2(2, 40);
  // dup2 leaves close-on-exec off on the new descriptor, so 40 would reach the child unless the
  // launcher keeps it out.
  ASSERT_EQ(leaked, 40);
  ProcessLauncher launcher;
  // The script prints its argument untouched (no shell sees it) and where its output goes, plus
  // the descriptors it inherited.
  std::string tricky = "$(touch pwned) ; 'quoted' *";
  // After the script, sh takes the next argument as $0 and the one after it as $1, here the report
  // path and the tricky text. The report is written under a .part name and then renamed, so once
  // the final name exists the contents are complete.
  ASSERT_TRUE(launcher.Launch({"sh", "-c",
                               "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); fds=$(ls /proc/$$/fd); "
                               "printf '%s\\n' \"$1\" \"$in\" \"$out\" \"$fds\" > \"$0.part\"; mv \"$0.part\" \"$0\"",
                               out, tricky})
                  .ok());

  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!Storage::Exists(out) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  auto report = Storage::ReadAll(out);
  ASSERT_TRUE(report.ok()) << "the child did not report within 10 s";
  std::string text(report->begin(), report->end());
  EXPECT_EQ(text.substr(0, text.find('\n')), tricky);
  EXPECT_NE(text.find("/dev/null\n/dev/null\n"), std::string::npos) << text;
  EXPECT_FALSE(Storage::Exists(dir / "pwned"));
  // The two /dev/null lines are 20 characters long, 10 each with the newline; the descriptor list
  // starts right after them.
  std::string fds = text.substr(text.find("/dev/null\n/dev/null\n") + 20);
  // The added newline lets the first entry match as well, and the newlines around 40 keep a number
  // such as 140 from matching.
  EXPECT_EQ(("\n" + fds).find("\n40\n"), std::string::npos) << "descriptor 40 reached the child:\n" << fds;
  ::close(leaked);

  // Once ended, the child is reaped by the next launch rather than left as a zombie.
  ASSERT_TRUE(launcher.Launch({"true"}).ok());
  deadline = std::chrono::steady_clock::now() + 10s;
  // Every further launch gives the launcher a chance to reap what has ended. The newest child may
  // itself still be running, which is why the goal is at most one and not zero.
  while (launcher.runningCount() > 1 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(launcher.Launch({"true"}).ok());
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_LE(launcher.runningCount(), 1u);
}

TEST(ProcessLauncher, ChildGetsTheEnvironmentKribbleWasStartedWith) {
  // One name the user set (kept, and its value not replaced), one the process set for itself.
  ASSERT_EQ(setenv("KRIBBLE_TEST_USERS", "users", 1), 0);
  // A name that is already in the environment keeps its value, so only the second call changes
  // anything in this process.
  SetOwnEnvironment("KRIBBLE_TEST_USERS", "ours");
  SetOwnEnvironment("KRIBBLE_TEST_OURS", "ours");
  EXPECT_STREQ(getenv("KRIBBLE_TEST_USERS"), "users");
  EXPECT_STREQ(getenv("KRIBBLE_TEST_OURS"), "ours");

  testing::TempDir dir;
  std::string out = dir / "env.txt";
  ProcessLauncher launcher;
  std::promise<int> ended;
  // The script writes the whole environment it received to the path passed as $0. Waiting for the
  // exit callback, rather than for the file to appear, means the file is complete when it is read.
  ASSERT_TRUE(launcher.Launch({"sh", "-c", "env > \"$0\"", out}, [&](int code) { ended.set_value(code); }).ok());
  auto done = ended.get_future();
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(done.get(), 0);
  auto report = Storage::ReadAll(out);
  ASSERT_TRUE(report.ok());
  // The leading newline lets every search below anchor a name to the start of a line, even for the
  // first variable.
  std::string env = "\n" + std::string(report->begin(), report->end());
  EXPECT_NE(env.find("\nKRIBBLE_TEST_USERS=users\n"), std::string::npos) << env;
  // The variable the process set for itself must be missing from the child although getenv found
  // it above; PATH shows that the rest was still passed on.
  EXPECT_EQ(env.find("\nKRIBBLE_TEST_OURS="), std::string::npos) << env;
  EXPECT_NE(env.find("\nPATH="), std::string::npos) << env;
}

TEST(ProcessLauncher, TellsTheExitCodeOfAWatchedProgram) {
  ProcessLauncher launcher;
  struct Case {
    std::vector<std::string> argv;
    // A program ended by a signal has no exit code and is reported as -1, which cannot be confused
    // with a real code from 0 to 255.
    int expected;
  } cases[] = {{{"sh", "-c", "exit 0"}, 0}, {{"sh", "-c", "exit 3"}, 3}, {{"sh", "-c", "kill -9 $$"}, -1}};
  for (const auto& c : cases) {
    // A promise can be fulfilled only once, so each case needs its own.
    std::promise<int> ended;
    ASSERT_TRUE(launcher.Launch(c.argv, [&ended](int code) { ended.set_value(code); }).ok());
    auto future = ended.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.argv[2];
    EXPECT_EQ(future.get(), c.expected) << c.argv[2];
  }
}

// What "stopped" means for children when the launcher goes: one that ends within the shutdown wait
// is reaped and told; one still running after it is left running, untold, and the launcher does
// not wait longer.
TEST(ProcessLauncher, GoingReapsChildrenThatEndSoonAndLeavesLongOnesRunning) {
  testing::TempDir dir;
  const std::string pidFile = dir / "pid";
  // Starts at a value that is neither an exit code nor the -1 for a signal, so an untold child is
  // noticed. Both variables are atomic because the callbacks run outside the test's thread.
  std::atomic<int> soonCode{-100};
  std::atomic<bool> longTold{false};
  auto started = std::chrono::steady_clock::now();
  {
    ProcessLauncher launcher;
    ASSERT_TRUE(launcher.Launch({"sh", "-c", "sleep 0.2; exit 4"}, [&](int code) { soonCode = code; }).ok());
    // exec replaces the shell with sleep under the same process id, so the id in the file is that
    // of the long-running child. It is written under a .part name first, so the file never appears
    // half written.
    ASSERT_TRUE(launcher.Launch({"sh", "-c", "echo $$ > \"$0.part\"; mv \"$0.part\" \"$0\"; exec sleep 30", pidFile},
                                [&](int) { longTold = true; })
                    .ok());
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Storage::Exists(pidFile) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // Taken again as the last step of the block, so that the time measured below covers only the
    // launcher's destruction and not the wait for the pid file.
    started = std::chrono::steady_clock::now();
  }
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(soonCode.load(), 4);
  EXPECT_FALSE(longTold.load());
  // The two extra seconds allow for a slow machine, while the limit stays far below the 30 seconds
  // the long child sleeps.
  EXPECT_LT(waited, ProcessLauncher::kShutdownWait + 2s);
  auto pidText = Storage::ReadAll(pidFile);
  ASSERT_TRUE(pidText.ok());
  const pid_t pid = std::stoi(std::string(pidText->begin(), pidText->end()));
  // Signal 0 delivers nothing and only asks whether the process exists. The launcher no longer
  // looks after this child, so the test then kills and reaps it itself.
  EXPECT_EQ(::kill(pid, 0), 0) << "the long child was stopped with the launcher";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace kribble
