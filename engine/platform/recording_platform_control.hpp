// RecordingPlatformControl: what a test or the headless driver changes on a running recording
// platform.
#pragma once

#include <memory>
#include <vector>

#include "engine/platform/platform.hpp"
#include "engine/platform/recorded_ping.hpp"

namespace kribble {

class RecordingPlatformControl {
 public:
  Reachability reachability() const { return reachability_; }
  void SetReachability(Reachability value) { reachability_ = value; }
  // Affects pings started afterwards.
  bool pingsAnswer() const { return pingsAnswer_; }
  void SetPingsAnswer(bool answer) { pingsAnswer_ = answer; }
  // Completes every ping that was started while pings did not answer and is still held.
  void AnswerPendingPings();

  // Used by the recording platform.
  void AddPending(const std::shared_ptr<RecordedPing>& ping) {
    std::erase_if(pending_, [](const std::weak_ptr<RecordedPing>& p) { return p.expired(); });
    pending_.push_back(ping);
  }

 private:
  Reachability reachability_ = Reachability::ViaLocalAreaNetwork;
  bool pingsAnswer_ = true;
  std::vector<std::weak_ptr<RecordedPing>> pending_;
};

}  // namespace kribble
