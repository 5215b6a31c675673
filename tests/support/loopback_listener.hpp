// ListenOnLoopback: a listening TCP socket on 127.0.0.1 with an ephemeral port, for the tests' own
// servers. Aborts when the machine cannot give one: no test could run without it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

namespace kribble::testing {

// The listening socket; its port goes to *port.
inline int ListenOnLoopback(int* port, int backlog = 16) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, backlog) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("a test server could not listen on 127.0.0.1");
    std::abort();
  }
  *port = ntohs(addr.sin_port);
  return listener;
}

}  // namespace kribble::testing
