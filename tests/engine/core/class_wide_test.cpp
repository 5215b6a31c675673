// ClassWide: one value per engine, made from the initial value on first use and gone with its engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/class_wide.hpp"
#include "engine/core/engine.hpp"

namespace kribble {
namespace {

struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  Counted(const Counted&) { ++alive; }
  ~Counted() { --alive; }
  int value = 7;
};

const ClassWide<int> count{3};
const ClassWide<std::string> name;
const ClassWide<Counted> counted;

TEST(ClassWide, EachEngineHasItsOwnValueOfEachSlotFromTheInitialOne) {
  Engine a, b;
  EXPECT_EQ(count(a), 3);
  count(a) = 10;
  name(a) = "a";
  EXPECT_EQ(count(b), 3);
  EXPECT_EQ(name(b), "");
  ++count(b);
  EXPECT_EQ(count(a), 10);
  EXPECT_EQ(count(b), 4);
  EXPECT_EQ(name(a), "a");
}

TEST(ClassWide, AValueGoesWithItsEngine) {
  const int before = Counted::alive;
  {
    Engine e;
    counted(e).value = 9;
    EXPECT_EQ(Counted::alive, before + 1);
  }
  EXPECT_EQ(Counted::alive, before);
  Engine next;
  EXPECT_EQ(counted(next).value, 7);
}

}  // namespace
}  // namespace kribble
