// An SDK event's subscribers: a component's handler that throws is logged and the others still run.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

// Counts the events it hears. kTypeName is the name that opens the log lines checked below, ahead
// of the event's name and the object's.
class Listener final : public ComponentOf<Listener> {
 public:
  static constexpr const char* kTypeName = "Listener";
  int heard = 0;
};

TEST(SdkEvent, AThrowingHandlerIsLoggedWithItsComponentAndTheNextStillRuns) {
  testing::TestEngine test;
  Listener* bad = nullptr;
  Listener* good = nullptr;
  test.Build([&](Engine& e) {
    bad = &e.CreateObject("Bad").AddComponent<Listener>();
    good = &e.CreateObject("Good").AddComponent<Listener>();
  });
  Event<int> event{"SDK event handler"};
  // Subscribed first, so that its throw comes ahead of the good handler when handlers run in
  // subscription order.
  event.Subscribe(*bad, [bad](const int& code) {
    ++bad->heard;
    throw std::invalid_argument("code " + std::to_string(code));
  });
  event.Subscribe(*good, [good](const int&) { ++good->heard; });
  event.Raise(7);
  // The second raise shows that a handler stays subscribed after throwing.
  event.Raise(8);
  EXPECT_EQ(bad->heard, 2);
  EXPECT_EQ(good->heard, 2);
  EXPECT_TRUE(test.log().Contains("Listener.SDK event handler on Bad ended by an error: code 7"));
  EXPECT_TRUE(test.log().Contains("Listener.SDK event handler on Bad ended by an error: code 8"));
}

}  // namespace
}  // namespace kribble
