/*
 * Makes at most one random draw and maps it onto the candidates, leaving out the current one.
 */
#include "promo/pick_candidate.hpp"

#include <algorithm>

namespace FernHollowSdk {

int PickCandidate(const std::vector<int>& candidates, int current, kribble::Random& random) {
  if (candidates.empty()) return -1;
  const bool holdsCurrent = std::find(candidates.begin(), candidates.end(), current) != candidates.end();
  if (!holdsCurrent) return candidates[static_cast<size_t>(random.Range(static_cast<int>(candidates.size())))];
  if (candidates.size() == 1) return current;
  // With candidates 2, 5, 7 and current 5, r is 0 or 1, and the walk below skips 5 to return 2 or
  // 7.
  const int r = random.Range(static_cast<int>(candidates.size()) - 1);
  int seen = 0;
  for (int c : candidates) {
    if (c == current) continue;
    if (seen++ == r) return c;
  }
  return candidates.front();
}

}  // namespace FernHollowSdk
