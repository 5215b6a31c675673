// The window's remembered placement as the file holds it, and the desktop's scale as the
// environment and the X server's resources give it.
#include <gtest/gtest.h>

#include <fstream>

#include "main/window_state.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble::testing {
namespace {

TEST(WindowState, ReadsWhatItWritesAndRefusesBrokenFiles) {
  TempDir dir;
  const std::string path = WindowStatePath(dir.path());
  auto none = ReadWindowState(path);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value()) << "no file: the first size";

  const WindowPlacement placement{-20, 35, 700, 800};
  std::ofstream(path) << WindowStateText(placement);
  auto read = ReadWindowState(path);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->value(), placement);

  for (const char* broken : {"x=1\ny=2\nwidth=3\n", "x=1\ny=2\nwidth=0\nheight=5\n", "x=1\ny=2\nwidth=a\nheight=5\n",
                             "x=1\ny=2\nwidth=3\nheight=4\ndepth=5\n", "x=1\ny=2\nwidth=3\nheight=99999999999\n",
                             "just words\n"}) {
    std::ofstream(path) << broken;
    auto refused = ReadWindowState(path);
    ASSERT_FALSE(refused.ok()) << broken;
    EXPECT_NE(refused.error().find(path), std::string::npos) << refused.error();
  }
}

TEST(WindowState, TheScaleComesFromGdkScaleThenXftDpiThenIsOne) {
  struct Case {
    const char* gdk;
    std::optional<std::string> resources;
    int scale;
  };
  const Case cases[] = {
      {"2", "Xft.dpi:\t96\n", 2},
      {"1", "Xft.dpi:\t192\n", 1},
      {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\n", 2},
      {nullptr, "Xft.dpi: 144\n", 2},  // 1.5 rounds up
      {nullptr, "Xft.dpi: 120\n", 1},  // 1.25 rounds down
      {nullptr, "Xft.dpi: 60\n", 1},   // never below 1
      {"0", "Xft.dpi: 288\n", 3},      // a scale that is no scale falls through
      {"two", std::nullopt, 1},
      {nullptr, "Xft.dpi: lots\n", 1},
      {nullptr, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopScaleFrom(c.gdk, c.resources), c.scale) << (c.gdk ? c.gdk : "-") << " " << c.resources.value_or("-");
  }
}

}  // namespace
}  // namespace kribble::testing
