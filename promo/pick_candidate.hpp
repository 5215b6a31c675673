// PickCandidate: the views' random choice among cached entries, never repeating the one shown last
// while there is another.
#pragma once

#include <vector>

#include "engine/core/random.hpp"

namespace FernHollowSdk {

// A uniform draw among the candidate positions other than `current`; `current` itself when it is the
// only candidate; -1 when there are none. Drawing among the others is the same distribution as
// drawing again until the result differs, and it always ends.
int PickCandidate(const std::vector<int>& candidates, int current, kribble::Random& random);

}  // namespace FernHollowSdk
