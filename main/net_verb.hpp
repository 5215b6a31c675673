// The driver's `net offline` / `net online`, which take the recording platform off the network and
// back.
#pragma once

#include <memory>

namespace kribble {

class Driver;
class RecordingPlatformControl;

// From the next connectivity check on, reachability and pings answer as on a machine without a
// network (offline) or with one (online, the default).
void AddNetVerb(Driver& driver, std::shared_ptr<RecordingPlatformControl> control);

}  // namespace kribble
