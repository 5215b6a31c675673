// A name for the calling thread, as `top -H`, perf and /proc/PID/task/*/comm show it (15 bytes at
// most on Linux), so that the CPU of each of the engine's threads can be told apart.
#pragma once

#if defined(__linux__)
#include <pthread.h>
#endif

namespace kribble {

inline void NameThisThread(const char* name) {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), name);
#else
  (void)name;
#endif
}

}  // namespace kribble
