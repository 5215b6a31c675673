// Lifecycle: hook order, deferred destroy, weak references, copies, scene loads.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using testing::TestEngine;

// Builds small scenes in a test engine, runs frames and compares the hooks that ran with an
// expected list. A Hooks component appends "tag:hook" to the vector this pointer names, and its
// callbacks let a test act from inside a hook. The fixture points it at a fresh vector before a
// test body and resets it afterwards. Build itself already fills the trace, so tests that look at
// later behaviour clear it first. Tests on copies, scene loads and lookup check the object tree
// and its references instead.
std::vector<std::string>* g_trace = nullptr;

class Hooks final : public ComponentOf<Hooks> {
 public:
  static constexpr const char* kTypeName = "Hooks";
  Hooks() = default;
  explicit Hooks(std::string t) : tag(std::move(t)) {}
  // Prefix of this component's trace entries, which tells the objects of one scene apart.
  std::string tag;
  // Optional actions run inside the matching hook; an empty one is skipped.
  std::function<void(Hooks&)> onCreate, onStart, onUpdate;

  void Trace(const std::string& hook) {
    // Hooks may run while no test is listening, for instance after TearDown has reset the pointer,
    // and then leave no entry.
    if (g_trace) g_trace->push_back(tag + ":" + hook);
  }

 protected:
  // The entry is written before the callback runs, so hooks that the callback sets off are listed
  // after this one.
  void OnCreate() override {
    Trace("create");
    if (onCreate) onCreate(*this);
  }
  void OnEnable() override { Trace("enable"); }
  void OnStart() override {
    Trace("start");
    if (onStart) onStart(*this);
  }
  void OnUpdate() override {
    Trace("update");
    if (onUpdate) onUpdate(*this);
  }
  void OnDisable() override { Trace("disable"); }
  void OnDestroy() override { Trace("destroy"); }
};

// Holds references of both kinds a copy must tell apart: those into the copied tree, which have to
// be redirected, and those to objects elsewhere, which have to stay.
struct Holder final : ComponentOf<Holder> {
  static constexpr const char* kTypeName = "Holder";
  Ref<SceneObject> label;
  Ref<SceneObject> outside;
  // References held deeper than a field: in a list of records, to components.
  struct Group {
    std::vector<Ref<Hooks>> hooks;
  };
  std::vector<Group> groups;
};

// Copies its references one by one, so the copy moves and drops some on the way.
struct Rebuilder final : ComponentOf<Rebuilder> {
  static constexpr const char* kTypeName = "Rebuilder";
  std::vector<Ref<SceneObject>> parts;
  Rebuilder() = default;
  // The vector grows without a reserve, so references already stored change address while the copy
  // is still being made. Redirecting them cannot rely on where a reference stood when it was first
  // copied.
  Rebuilder(const Rebuilder& other) : ComponentOf(other) {
    for (const Ref<SceneObject>& part : other.parts) {
      Ref<SceneObject> passing = part;
      parts.push_back(std::move(passing));
    }
  }
};

// Has no update hook of its own.
class Quiet final : public ComponentOf<Quiet> {
 public:
  static constexpr const char* kTypeName = "Quiet";
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace; }
  void TearDown() override { g_trace = nullptr; }
  Hooks& Add(SceneObject& o, std::string tag) { return o.AddComponent<Hooks>(std::move(tag)); }
  // Declared before the engine and so destroyed after it. TearDown has reset g_trace by then, so
  // hooks run by the engine's end do not write here.
  std::vector<std::string> trace;
  TestEngine test;
};

// Create and enable run as a pair, object by object, and start hooks follow once that pass is
// over. The inactive object gets its create hook but neither enable nor start, and is missing from
// the updates too.
TEST_F(LifecycleTest, BuildRunsEveryCreationHookThenEveryStartHookInSceneOrder) {
  test.Build([&](Engine& e) {
    auto& a = e.CreateObject("A");
    Add(a, "a");
    auto& child = e.CreateObject("Child", &a);
    Add(child, "child");
    auto& hidden = e.CreateObject("Hidden");
    hidden.SetActive(false);
    Add(hidden, "hidden");
  });
  EXPECT_EQ(trace, (std::vector<std::string>{"a:create", "a:enable", "child:create", "child:enable", "hidden:create",
                                             "a:start", "child:start"}));
  trace.clear();
  test.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:update", "child:update"}));
}

// Activation calls the enable hook inside SetActive, while start waits for the next frame and
// comes just before the first update there.
TEST_F(LifecycleTest, ActivatingLaterEnablesStartsBeforeTheFirstUpdateAndDeactivatingDisables) {
  SceneObject* hidden = nullptr;
  test.Build([&](Engine& e) {
    hidden = &e.CreateObject("Hidden");
    hidden->SetActive(false);
    Add(*hidden, "h");
  });
  trace.clear();
  hidden->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"h:enable"}));
  test.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"h:enable", "h:start", "h:update"}));
  trace.clear();
  hidden->SetActive(false);
  test.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"h:disable"}));
}

// The destroyed component is traced with create and destroy alone: it was not enabled yet, so
// there is no disable to match.
TEST_F(LifecycleTest, ObjectDestroyedInItsCreationHookNeverStarts) {
  test.Build([&](Engine& e) {
    auto& o = e.CreateObject("Doomed");
    // The callback is set after AddComponent has returned and still takes effect, because during
    // Build the create hook runs later than this line.
    Add(o, "d").onCreate = [&e](Hooks& h) { e.Destroy(h.object()); };
  });
  test.Frames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"d:create", "d:destroy"}));
  EXPECT_TRUE(test->roots().empty()) << "removed at the end of the frame";
}

// Destroying the object empties the reference to its component as well as the one to the object
// itself. The tree still holds the object until the frame ends, which is why the root count stays
// at 1 in between.
TEST_F(LifecycleTest, DestroyIsDeferredButReferencesReadEmptyAtOnce) {
  SceneObject* object = nullptr;
  Hooks* hooks = nullptr;
  test.Build([&](Engine& e) {
    object = &e.CreateObject("Target");
    hooks = &Add(*object, "t");
  });
  Ref<Hooks> ref(hooks);
  Ref<SceneObject> objectRef(object);
  ASSERT_TRUE(ref);
  test->Destroy(*object);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objectRef);
  EXPECT_EQ(test->roots().size(), 1u) << "still in the tree until the frame ends";
  // Drops what Build and Destroy wrote, so an entry found below could only come from the frame
  // itself.
  trace.clear();
  test.Frames(1);
  EXPECT_TRUE(trace.empty()) << "a destroyed behaviour gets no update";
  EXPECT_TRUE(test->roots().empty());
}

// Frames last 1/60 s, so after 59 of them about 0.983 s have passed and the object is still there;
// the 60th reaches the delay of 1 s.
TEST_F(LifecycleTest, DelayedDestroyHappensOnTheGameClock) {
  SceneObject* object = nullptr;
  test.Build([&](Engine& e) { object = &e.CreateObject("Toast"); });
  Ref<SceneObject> ref(object);
  test->Destroy(*object, 1.0f);
  test.Frames(59);
  EXPECT_TRUE(ref);
  test.Frames(1);
  EXPECT_FALSE(ref);
}

// Destroy runs the disable and destroy hooks inside the call, even for the component whose update
// is running. "l" comes after "f" in the scene and gets no update, as it was destroyed before the
// walk reached it. The woken and the spawned object miss the current frame's update: across two
// frames they are started once and updated once.
TEST_F(LifecycleTest, HooksThatDestroyOrActivateObjectsDuringAWalkAreSafe) {
  SceneObject* later = nullptr;
  SceneObject* sleeper = nullptr;
  test.Build([&](Engine& e) {
    auto& first = e.CreateObject("First");
    later = &e.CreateObject("Later");
    sleeper = &e.CreateObject("Sleeper");
    sleeper->SetActive(false);
    Add(*sleeper, "s");
    Add(first, "f").onUpdate = [&](Hooks& h) {
      // Clearing the pointer below lets this block run a single time and keeps the destroyed
      // object from being used again.
      if (later) {
        h.engine().Destroy(*later);
        later = nullptr;
        sleeper->SetActive(true);
        h.engine().Destroy(h.object());
        auto& spawned = h.engine().CreateObject("Spawned");
        Add(spawned, "n");
      }
    };
    Add(*later, "l");
  });
  trace.clear();
  test.Frames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"f:update", "l:disable", "l:destroy", "s:enable", "f:disable",
                                             "f:destroy", "n:create", "n:enable", "s:start", "n:start", "s:update",
                                             "n:update"}));
}

// Six behaviours exist, five of them Quiet; the ticked count of 1 shows that those without an
// update hook stay out of the update walk altogether.
TEST_F(LifecycleTest, OnlyBehavioursWithTheirOwnUpdateAreTicked) {
  test.Build([&](Engine& e) {
    for (int i = 0; i < 5; ++i) e.CreateObject("Q").AddComponent<Quiet>();
    Add(e.CreateObject("H"), "h");
  });
  test.Frames(3);
  EXPECT_EQ(test->tickedBehaviourCount(), 1u);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "h:update"), 3);
}

// The template refers to its own child and to an object outside it, both through plain fields and
// through a nested list. After the copy, references to the child must name the copied child, while
// those to the outside object are unchanged.
TEST_F(LifecycleTest, InstantiateCopiesTheTreeAndPointsInnerReferencesAtTheCopies) {
  SceneObject* parent = nullptr;
  SceneObject* other = nullptr;
  SceneObject* templ = nullptr;
  test.Build([&](Engine& e) {
    parent = &e.CreateObject("Parent");
    other = &e.CreateObject("Other");
    templ = &e.CreateTemplate("Entry");
    auto& label = e.CreateObject("Label", templ);
    auto& holder = templ->AddComponent<Holder>();
    holder.label = &label;
    holder.outside = other;
    // One group with two references: index 0 lies inside the template, index 1 outside it. The
    // checks below rely on that order.
    holder.groups = {{{&Add(label, "template"), &Add(*other, "outside")}}};
  });
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "template:create"), 0) << "templates get no hooks";
  SceneObject& copy = test->Instantiate(*templ, parent);
  EXPECT_EQ(parent->childCount(), 1u);
  EXPECT_EQ(copy.path(), "Parent/Entry");
  auto* holder = copy.GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->label.get(), copy.FindChild("Label"));
  EXPECT_EQ(holder->outside.get(), other);
  ASSERT_EQ(holder->groups.size(), 1u);
  ASSERT_EQ(holder->groups[0].hooks.size(), 2u);
  EXPECT_EQ(holder->groups[0].hooks[0].get(), copy.FindChild("Label")->GetComponent<Hooks>());
  EXPECT_EQ(holder->groups[0].hooks[1].get(), other->GetComponent<Hooks>());
  // Redirecting must write to the copy alone, or a second Instantiate would start from a template
  // that points into the first copy.
  EXPECT_EQ(templ->GetComponent<Holder>()->groups[0].hooks[0].get(), templ->FindChild("Label")->GetComponent<Hooks>())
      << "the template keeps its own references";
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "template:create"), 1) << "the copy gets its creation hook";
}

// Twenty references make the copy's vector reallocate several times, so many are moved after being
// stored. Each must end up at the copied part of the same index, found by its name.
TEST_F(LifecycleTest, ReferencesACopyMovesOrDropsOnTheWayStillPointAtTheCopies) {
  SceneObject* templ = nullptr;
  test.Build([&](Engine& e) {
    templ = &e.CreateTemplate("Row");
    auto& rebuilder = templ->AddComponent<Rebuilder>();
    for (int i = 0; i < 20; ++i) rebuilder.parts.push_back(&e.CreateObject("Part" + std::to_string(i), templ));
  });
  SceneObject& copy = test->Instantiate(*templ, nullptr);
  const auto& parts = copy.GetComponent<Rebuilder>()->parts;
  ASSERT_EQ(parts.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(parts[i].get(), copy.FindChild("Part" + std::to_string(i))) << i;
}

// Moving the first of a, b, c to the end shifts the other two forward, giving b, c, a.
TEST_F(LifecycleTest, SetAsLastSiblingMovesTheObjectToTheEnd) {
  SceneObject* parent = nullptr;
  test.Build([&](Engine& e) {
    parent = &e.CreateObject("P");
    for (const char* n : {"a", "b", "c"}) e.CreateObject(n, parent);
  });
  parent->child(0).SetAsLastSibling();
  EXPECT_EQ(parent->child(0).name() + parent->child(1).name() + parent->child(2).name(), "bca");
}

// LoadScene calls the Build function again, so the counter goes from 1 to 2 and the names show
// which build made an object. Keeper1 is kept and comes first; the first Screen is gone, so a
// single one from the second build remains.
TEST_F(LifecycleTest, LoadingTheSceneKeepsSurvivorsAndBuildsTheRestAgain) {
  int builds = 0;
  test.Build([&](Engine& e) {
    ++builds;
    auto& keeper = e.CreateObject("Keeper" + std::to_string(builds));
    // Marked in the first build alone, so that exactly one survivor is expected next to the newly
    // built objects.
    if (builds == 1) e.SurviveSceneLoads(keeper);
    e.CreateObject("Screen");
  });
  test->LoadScene();
  std::vector<std::string> names;
  for (auto& r : test->roots()) names.push_back(r->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Keeper1", "Keeper2", "Screen"}));
}

// A bare name is enough while it is unique at whatever depth it sits. "Button" exists twice, so
// the bare name gives an error and the full path is needed to pick one.
TEST_F(LifecycleTest, FindObjectByUniqueNameOrPath) {
  test.Build([&](Engine& e) {
    auto& canvas = e.CreateObject("Canvas");
    auto& home = e.CreateObject("HomeScreen", &canvas);
    e.CreateObject("Button", &home);
    auto& other = e.CreateObject("Other", &canvas);
    e.CreateObject("Button", &other);
  });
  EXPECT_TRUE(test->FindObject("HomeScreen").ok());
  EXPECT_EQ(test->FindObject("Canvas/HomeScreen/Button").value()->path(), "Canvas/HomeScreen/Button");
  EXPECT_NE(test->FindObject("Button").error().find("more than one"), std::string::npos);
  EXPECT_FALSE(test->FindObject("Missing").ok());
  EXPECT_FALSE(test->FindObject("Canvas/Missing").ok());
}

}  // namespace
}  // namespace kribble
