/*
 * Launch spawns a child, lists it in children_ and wakes the reaper thread, which sleeps in poll
 * on the wake_ eventfd and on a pidfd for each child that has one. When something becomes readable
 * or the timeout passes, the reaper collects the ended children and calls their onExit. children_
 * and stopping_ are shared between the threads and guarded by mutex_. wake_ and reaper_ are set up
 * by Launch without that lock, so calls to Launch must not overlap.
 */
#include "engine/platform/process_launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "engine/platform/own_environment.hpp"

namespace kribble {
namespace {

// Frees the spawn attributes and file actions on every path out.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// A descriptor that becomes readable when the child ends; -1 where the kernel has no pidfd.
int OpenPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Without pidfds the reaper looks at its children this often.
constexpr int kPollWithoutPidFdMs = 100;

}  // namespace

// Joining means that the destructor must not run inside an onExit, which is called on the reaper
// thread itself.
ProcessLauncher::~ProcessLauncher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  if (reaper_.joinable()) reaper_.join();
}

size_t ProcessLauncher::runningCount() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

// Does nothing before the first Launch has made the eventfd. The result of the write can be
// ignored: a counter too full to add to is already readable, which is all the reaper needs.
void ProcessLauncher::Wake() {
  const uint64_t one = 1;
  if (wake_) (void)!::write(wake_.get(), &one, sizeof one);
}

// The callbacks are moved out under the lock and called after it is released, so an onExit may
// call runningCount() without deadlocking; its own child is no longer counted by then.
bool ProcessLauncher::ReapEnded() {
  std::vector<std::pair<std::function<void(int)>, int>> told;
  bool left;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(children_, [&told](Child& child) {
      int status = 0;
      pid_t result = ::waitpid(child.pid, &status, WNOHANG);
      // ECHILD: someone else reaped it (or SIGCHLD is ignored); it is gone, how it ended unknown.
      if (result < 0 && errno == ECHILD) return true;
      if (result != child.pid) return false;
      if (child.onExit) told.emplace_back(std::move(child.onExit), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return true;
    });
    left = !children_.empty();
  }
  for (auto& [onExit, code] : told) onExit(code);
  return left;
}

void ProcessLauncher::RunReaper() {
  std::optional<std::chrono::steady_clock::time_point> giveUpAt;
  for (;;) {
    std::vector<pollfd> watched{{wake_.get(), POLLIN, 0}};
    bool everyOneHasPidFd = true;
    {
      std::lock_guard lock(mutex_);
      // The deadline is set once, when the reaper first sees the stop, so later rounds count down
      // to the same moment instead of starting the wait again.
      if (stopping_ && !giveUpAt) giveUpAt = std::chrono::steady_clock::now() + kShutdownWait;
      for (const Child& child : children_) {
        if (child.ended) watched.push_back({child.ended.get(), POLLIN, 0});
        else everyOneHasPidFd = false;
      }
    }
    int timeout = everyOneHasPidFd ? -1 : kPollWithoutPidFdMs;
    if (giveUpAt) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*giveUpAt - std::chrono::steady_clock::now());
      // With 40 ms left the poll lasts at most 40 ms; with 700 ms left and a child without a pidfd
      // it lasts 100. A deadline already past gives 0, since a negative timeout would make poll
      // wait without limit.
      timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
      if (!everyOneHasPidFd) timeout = std::min(timeout, kPollWithoutPidFdMs);
    }
    // Reading resets the eventfd counter; left unread, it would make every later poll return at
    // once.
    if (::poll(watched.data(), watched.size(), timeout) > 0 && (watched[0].revents & POLLIN)) {
      uint64_t count = 0;
      (void)!::read(wake_.get(), &count, sizeof count);
    }
    const bool left = ReapEnded();
    if (giveUpAt && (!left || std::chrono::steady_clock::now() >= *giveUpAt)) return;
  }
}

Status ProcessLauncher::Launch(const std::vector<std::string>& argv) { return Launch(argv, nullptr); }

Status ProcessLauncher::Launch(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit) {
  assert(!argv.empty() && "Launch needs a program name");
  // The eventfd must exist before the thread starts, because RunReaper polls it from its first
  // round. If the thread cannot start, wake_ stays and the next Launch tries only the thread
  // again.
  if (!wake_) {
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) return Error{std::string("cannot watch a child: ") + std::strerror(errno)};
  }
  if (!reaper_.joinable()) {
    try {
      reaper_ = std::thread([this] { RunReaper(); });
    } catch (const std::system_error& error) {
      return Error{std::string("cannot watch a child: ") + error.what()};
    }
  }

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  // A spawned program inherits the caller's blocked signals, and ignored signals stay ignored
  // across exec, so both are reset here.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  std::vector<char*> environment = EnvironmentForChildren();
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environment.data());
  // posix_spawnp returns its error number instead of setting errno.
  if (error != 0) return Error{"cannot start " + argv[0] + ": " + std::strerror(error)};
  {
    // The reaper waits only for listed children, so it cannot reap this one before its pidfd has
    // been opened from the pid.
    std::lock_guard lock(mutex_);
    children_.push_back(Child{pid, UniqueFd(OpenPidFd(pid)), std::move(onExit)});
  }
  // The reaper may be sleeping without a timeout on a set that lacks the new child; the wake makes
  // it build the set again.
  Wake();
  return {};
}

}  // namespace kribble
