// ProcessLauncher: starts a helper program without a shell and without waiting for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

class ProcessLauncher {
 public:
  ProcessLauncher() = default;
  // Reaps children that have ended; any still running are left to the system.
  ~ProcessLauncher();
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // argv[0] is looked up in PATH. The child gets /dev/null as standard input and output (which
  // may carry the headless driver's protocol), keeps standard error, no other descriptors, default
  // signal handling, and a session of its own. Children that ended are reaped here, never waited
  // for, so a SIGCHLD handler elsewhere is not disturbed.
  Status Launch(const std::vector<std::string>& argv);
  // The same, and onExit gets the program's exit code (-1 when a signal ended it) once it ends; a
  // thread of its own waits for that one child, so onExit runs on that thread.
  Status Launch(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit);
  size_t runningCount() const { return running_.size(); }

 private:
  void ReapEnded();
  std::vector<pid_t> running_;
};

}  // namespace kribble
