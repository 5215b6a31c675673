#include "engine/platform/process_launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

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

}  // namespace

ProcessLauncher::~ProcessLauncher() { ReapEnded(); }

void ProcessLauncher::ReapEnded() {
  std::erase_if(running_, [](pid_t pid) {
    int status = 0;
    pid_t result = ::waitpid(pid, &status, WNOHANG);
    // ECHILD: someone else reaped it (or SIGCHLD is ignored); either way it is gone.
    return result == pid || (result < 0 && errno == ECHILD);
  });
}

Status ProcessLauncher::Launch(const std::vector<std::string>& argv) { return Launch(argv, nullptr); }

Status ProcessLauncher::Launch(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit) {
  assert(!argv.empty() && "Launch needs a program name");
  ReapEnded();

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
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

  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
  if (error != 0) return Error{"cannot start " + argv[0] + ": " + std::strerror(error)};
  if (!onExit) {
    running_.push_back(pid);
    return {};
  }
  // Waits for this one child only, so no other child's status is taken from its owner.
  std::thread([pid, onExit = std::move(onExit)] {
    int status = 0;
    pid_t result = 0;
    do {
      result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid) return;  // reaped elsewhere: nothing is known of how it ended
    onExit(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }).detach();
  return {};
}

}  // namespace kribble
