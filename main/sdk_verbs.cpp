#include "main/sdk_verbs.hpp"

namespace kribble {

void AddSdkVerbs(Driver&, Engine&) {}

}  // namespace kribble
