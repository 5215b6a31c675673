// The frame's exception boundary: a hook that throws is logged, the frame goes on, the rest still runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "engine/ui/button.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using testing::TestEngine;

// Throws from component hooks and from the other callbacks a frame runs, then checks that the
// error is logged and the rest of the frame goes on. Each test builds Tickers in a TestEngine,
// steps a few frames, and compares their counters and the captured log. The table of caller cases
// puts a throwing Ticker ahead of a good one for each kind of callback, because only a callee that
// comes after the throw can show that the caller went on.
class Ticker final : public ComponentOf<Ticker> {
 public:
  static constexpr const char* kTypeName = "Ticker";
  int updates = 0;
  int calls = 0;
  bool throwOnUpdate = false;
  bool throwOnStart = false;
  void OnStart() override {
    if (throwOnStart) throw std::runtime_error("start went wrong");
  }
  void OnUpdate() override {
    // Counted before the throw, so an update that fails still shows as having run.
    ++updates;
    if (throwOnUpdate) throw std::runtime_error("update went wrong");
  }
  void Throw() {
    ++calls;
    throw std::out_of_range("stoi");
  }
  void Count() { ++calls; }
};

size_t ErrorsContaining(const CaptureLogSink& log, const std::string& text) {
  size_t n = 0;
  // The condition adds 1 or 0, so an entry counts once however often it holds the text.
  for (const auto& e : log.entries) n += e.level == LogLevel::Error && e.text.find(text) != std::string::npos;
  return n;
}

TEST(HookBoundary, ThrowingUpdateIsLoggedEveryFrameAndTheOthersStillTick) {
  TestEngine test;
  Ticker* first = nullptr;
  Ticker* bad = nullptr;
  Ticker* last = nullptr;
  test.Build([&](Engine& e) {
    SceneObject& root = e.CreateObject("Root");
    first = &e.CreateObject("First", &root).AddComponent<Ticker>();
    // Stands between two siblings, so the test sees both an update before the throw and one after
    // it.
    bad = &e.CreateObject("Bad", &root).AddComponent<Ticker>();
    last = &e.CreateObject("Last", &root).AddComponent<Ticker>();
  });
  bad->throwOnUpdate = true;
  test.Frames(3);
  EXPECT_EQ(test->frameCount(), 3u);
  EXPECT_EQ(first->updates, 3);
  EXPECT_EQ(bad->updates, 3);
  EXPECT_EQ(last->updates, 3);
  // The line names the component type, the hook, the object's path from its root and the
  // exception's text.
  EXPECT_EQ(ErrorsContaining(test.log(), "Ticker.OnUpdate on Root/Bad ended by an error: update went wrong"), 3u);
  bad->throwOnUpdate = false;
  test.Frames(1);
  // Throwing did not switch the component off: it ticks in the fourth frame too, and adds no
  // error.
  EXPECT_EQ(bad->updates, 4);
  EXPECT_EQ(ErrorsContaining(test.log(), "ended by an error"), 3u);
}

TEST(HookBoundary, ThrowingStartIsLoggedAndUpdatesFollow) {
  TestEngine test;
  Ticker* bad = nullptr;
  Ticker* other = nullptr;
  test.Build([&](Engine& e) {
    bad = &e.CreateObject("Bad").AddComponent<Ticker>();
    // Set while the scene is built, so it is in place before OnStart runs.
    bad->throwOnStart = true;
    other = &e.CreateObject("Other").AddComponent<Ticker>();
  });
  test.Frames(2);
  // One line after two frames: a start that threw is not tried again.
  EXPECT_EQ(ErrorsContaining(test.log(), "Ticker.OnStart on Bad ended by an error: start went wrong"), 1u);
  EXPECT_EQ(bad->updates, 2);
  EXPECT_EQ(other->updates, 2);
}

// Each way a hook is called from the frame: the throwing callee is logged by name, the callee after
// it still runs, and the frame after that runs too.
struct CallerCase {
  const char* name;
  const char* logged;  // what the error line names
  // A plain function pointer, so the table's lambdas capture nothing and get all they need as
  // arguments.
  void (*arrange)(Engine& engine, Ticker& bad, Ticker& good);
};

const CallerCase kCallerCases[] = {
    {"timed call", "Ticker.timed call on Bad ended by an error: stoi",
     [](Engine&, Ticker& bad, Ticker& good) {
       bad.CallLater(&Ticker::Throw, 0.0f);
       good.CallLater(&Ticker::Count, 0.0f);
     }},
    {"repeating timed call", "Ticker.timed call on Bad ended by an error: stoi",
     [](Engine&, Ticker& bad, Ticker& good) {
       // The interval of 10 outlasts the two frames of the test, so each call comes once.
       bad.CallRepeating(&Ticker::Throw, 0.0f, 10.0f);
       good.CallRepeating(&Ticker::Count, 0.0f, 10.0f);
     }},
    {"click handler", "Button.click handler on Bad ended by an error: stoi",
     [](Engine& engine, Ticker& bad, Ticker& good) {
       // The button sits on Bad's object, so the log names Button and not Ticker.
       Button& button = bad.object().AddComponent<Button>();
       button.AddListener([&bad] { bad.Throw(); });
       button.AddListener([&good] { good.Count(); });
       // Queued so that the click, and with it the throw, happens within a frame.
       engine.QueueUiAction([&button] { button.Click(); });
     }},
    {"event handler", "Ticker.event handler on Bad ended by an error: stoi",
     [](Engine& engine, Ticker& bad, Ticker& good) {
       // Static because the queued action raises it after this function has returned; Clear drops
       // subscribers left by an earlier run.
       static Event event;
       event.Clear();
       event.Subscribe(&bad, &Ticker::Throw);
       event.Subscribe(&good, &Ticker::Count);
       engine.QueueUiAction([] { event.Raise(); });
     }},
    {"draw hook", "draw ended by an error: stoi",
     [](Engine& engine, Ticker& bad, Ticker& good) {
       // The first frame's drawing throws; the second frame is still drawn.
       engine.SetDrawHook([&bad, &good, drawn = 0]() mutable {
         if (drawn++ == 0) {
           bad.Throw();
         } else {
           good.Count();
         }
       });
     }},
    {"input action", "input action ended by an error: stoi",
     [](Engine& engine, Ticker& bad, Ticker& good) {
       engine.QueueUiAction([&bad] { bad.Throw(); });
       engine.QueueUiAction([&good] { good.Count(); });
     }},
};

TEST(HookBoundary, EveryCallerLogsTheThrowingCalleeAndGoesOn) {
  for (const CallerCase& c : kCallerCases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case keeps the log and the counters to that case alone.
    TestEngine test;
    Ticker* bad = nullptr;
    Ticker* good = nullptr;
    test.Build([&](Engine& e) {
      bad = &e.CreateObject("Bad").AddComponent<Ticker>();
      good = &e.CreateObject("Good").AddComponent<Ticker>();
    });
    c.arrange(test.engine(), *bad, *good);
    test.Frames(2);
    EXPECT_EQ(ErrorsContaining(test.log(), c.logged), 1u);
    EXPECT_EQ(bad->calls, 1);
    EXPECT_EQ(good->calls, 1);
    EXPECT_EQ(good->updates, 2);
    EXPECT_EQ(test->frameCount(), 2u);
  }
}

}  // namespace
}  // namespace kribble
