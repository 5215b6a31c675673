/*
 * Takes snapshots of per-thread CPU time from /proc, keyed by thread name, and subtracts an
 * earlier snapshot from a later one.
 */
#include "main/thread_cpu.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kribble {

ThreadCpu ThreadCpuMilliseconds() {
  namespace fs = std::filesystem;
  ThreadCpu cpu;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (task.path().filename() == self) name = "main";
    // Nanoseconds on the CPU, the first field.
    double ns = 0;
    // Threads sharing a name add up: 2000000 ns and 3000000 ns give 5 ms. One that ended since the
    // listing fails to read and is skipped.
    if (std::ifstream(task.path() / "schedstat") >> ns && !name.empty()) cpu[name] += ns / 1e6;
  }
  return cpu;
}

ThreadCpu ThreadCpuSpent(const ThreadCpu& before, const ThreadCpu& after) {
  ThreadCpu spent;
  for (const auto& [name, ms] : after) {
    const auto was = before.find(name);
    spent[name] = ms - (was == before.end() ? 0.0 : was->second);
  }
  return spent;
}

}  // namespace kribble
