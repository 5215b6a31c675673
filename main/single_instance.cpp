#include "main/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace kribble {

namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";

// The socket's name in the abstract namespace: the user and the directory, which may be long, by a
// hash (FNV-1a, stable from build to build).
sockaddr_un SocketAddress(const std::string& dataDir, socklen_t& length) {
  std::error_code ec;
  std::string canonical = std::filesystem::weakly_canonical(dataDir, ec).string();
  if (ec) canonical = dataDir;
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : canonical) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char name[80];
  const int n = std::snprintf(name, sizeof name, "kribble-%u-%016llx", static_cast<unsigned>(getuid()),
                              static_cast<unsigned long long>(hash));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace, which leaves no file behind.
  std::memcpy(address.sun_path + 1, name, static_cast<size_t>(n));
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
  return address;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Other users can reach an abstract socket too; only the same user's starts count.
bool SameUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

}  // namespace

Result<std::unique_ptr<SingleInstance>> SingleInstance::Claim(const std::string& dataDir) {
  const std::string lockPath = dataDir + "/instance.lock";
  UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock) return Error{Errno("cannot open the instance lock " + lockPath)};
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::unique_ptr<SingleInstance>();
    return Error{Errno("cannot lock " + lockPath)};
  }
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener) return Error{Errno("no socket for the instance")};
  socklen_t length = 0;
  sockaddr_un address = SocketAddress(dataDir, length);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener.get(), 8) != 0) {
    return Error{Errno("cannot listen for later starts")};
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock), std::move(listener)));
}

void SingleInstance::Poll() {
  // A second start waits most of a second for its answer: a look ten times a second keeps a call
  // into the kernel off every frame.
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return;
  nextLook_ = now + kLookEvery;
  // Asked first, as an accept that finds nobody still makes and drops a socket.
  pollfd waiting{listener_.get(), POLLIN, 0};
  if (::poll(&waiting, 1, 0) <= 0) return;
  for (;;) {
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection) return;
    if (!SameUser(connection.get())) continue;
    if (onRaise_) onRaise_();
    // The asker only waits for this; if it has gone meanwhile there is nobody to tell.
    (void)!::send(connection.get(), kRaised, sizeof kRaised - 1, MSG_NOSIGNAL);
  }
}

bool SingleInstance::AskToRaise(const std::string& dataDir, std::chrono::milliseconds within) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + within;
  socklen_t length = 0;
  const sockaddr_un address = SocketAddress(dataDir, length);
  // The holder may have the lock and not yet listen: try again until the time is up.
  while (Clock::now() < deadline) {
    UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection) return false;
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (::send(connection.get(), kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) < 0) return false;
    pollfd wait{connection.get(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (::poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
    char reply[16];
    return ::recv(connection.get(), reply, sizeof reply, 0) > 0;
  }
  return false;
}

}  // namespace kribble
