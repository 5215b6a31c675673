// The CPU time of each of this process's threads, summed by thread name ("main" for the first), as
// the kernel counts it: what frame-stats reports beside the whole process's figure.
#pragma once

#include <map>
#include <string>

namespace kribble {

using ThreadCpu = std::map<std::string, double>;  // milliseconds

// Empty where /proc/self/task cannot be read. Threads that ended are not in it.
ThreadCpu ThreadCpuMilliseconds();

// What each thread name spent from `before` to `after`; names only in `after` count from zero.
ThreadCpu ThreadCpuSpent(const ThreadCpu& before, const ThreadCpu& after);

}  // namespace kribble
