// ProcessLauncher: starts a helper program without a shell and without waiting for it; a reaper
// thread of its own waits for its children.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {

class ProcessLauncher {
 public:
  // How long the launcher, when it goes, still waits for children that are running.
  static constexpr std::chrono::milliseconds kShutdownWait{1000};

  ProcessLauncher() = default;
  // Stops the reaper: children that end within kShutdownWait are reaped (and told, as below); one
  // still running then is left running, since what it opened belongs to the user (xdg-open may run
  // the browser it starts in the foreground), and is no longer watched: the system reaps it once
  // this process has ended.
  ~ProcessLauncher();
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // argv[0] is looked up in PATH. The child gets /dev/null as standard input and output (which
  // may carry the headless driver's protocol), keeps standard error, no other descriptors, default
  // signal handling, and a session of its own. Only this launcher's own children are waited for,
  // each by its id, so a SIGCHLD handler elsewhere is not disturbed.
  Status Launch(const std::vector<std::string>& argv);
  // The same, and onExit gets the program's exit code (-1 when a signal ended it) once it ends, on
  // the reaper thread.
  Status Launch(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit);
  // Children launched and not reaped yet.
  size_t runningCount() const;

 private:
  struct Child {
    pid_t pid;
    UniqueFd ended;  // a pidfd, readable once the child has ended; empty where the kernel has none
    std::function<void(int)> onExit;
  };
  void RunReaper();
  // Reaps the children that have ended and tells their owners; false when none is left.
  bool ReapEnded();
  void Wake();

  mutable std::mutex mutex_;
  std::vector<Child> children_;
  bool stopping_ = false;
  UniqueFd wake_;  // an eventfd: a new child, or the stop
  std::thread reaper_;  // started with the first child
};

}  // namespace kribble
