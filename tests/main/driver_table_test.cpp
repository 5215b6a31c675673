// The README's driver table has a row for every verb the headless driver knows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "main/driver.hpp"
#include "main/sdk_verbs.hpp"
#include "tests/support/test_engine.hpp"
#ifdef KRIBBLE_HAS_WINDOW
#include "main/window_app.hpp"
#endif

namespace kribble::testing {
namespace {

TEST(DriverTable, TheReadmeDocumentsEveryVerb) {
  std::ifstream file(std::string(KRIBBLE_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(file) << "README.md";
  std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  TestEngine test;
  std::ostringstream out;
  Driver driver(test.engine(), out, [&test] { test->RunFrame(); });
  // These verbs are registered apart from the driver's constructor, so they are added here to have
  // their rows checked too.
  AddSdkVerbs(driver, test.engine());
#ifdef KRIBBLE_HAS_WINDOW
  AddHeadlessScreenshot(driver, test.engine());
#endif
  // Keeps the loop below from passing merely because the table is empty or nearly so.
  ASSERT_GT(driver.verbs().entries().size(), 15u);
  for (const auto& verb : driver.verbs().entries()) {
    EXPECT_FALSE(verb.usage.empty()) << verb.name;
    EXPECT_EQ(verb.usage.rfind(verb.name, 0), 0u) << "a usage line starts with its verb: " << verb.usage;
    // The leading newline ties the match to the start of a table row. There is no closing backtick
    // in the search, as arguments may follow the name.
    EXPECT_NE(readme.find("\n| `" + verb.name), std::string::npos) << "no row in the driver table for " << verb.name;
  }
}

}  // namespace
}  // namespace kribble::testing
