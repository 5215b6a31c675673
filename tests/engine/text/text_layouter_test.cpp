// What a user sees of texts in every script and length: the glyphs are there, the direction is the
// text's, the lines stay inside their box, an ellipsis says when a text was cut, scroll views reach
// the end, and a right-to-left line starts at the right.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/text_service.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/text.hpp"
#include "tests/support/test_engine.hpp"

// Fontconfig keeps its caches to the process's end, linked by offsets the leak check cannot follow.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kribble::testing {
namespace {

// The layouter kribble opens: the text layout library as the app loads it.
std::unique_ptr<TextMeasure> OpenLayouter() {
  std::string error;
  auto layouter = MakeTextLayouter(error);
  EXPECT_TRUE(layouter) << error;
  return layouter;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kLongWord = Repeat("Grasshopper", 8).substr(0, 80);
const std::string kLongDescription =
    Repeat("Dig through glittering caves, trade your finds with the villagers and build a home. ", 40);

struct Case {
  const char* what;
  std::string text;
  int fontSize;
  float width, height;
  int maxLines;
  bool rightToLeft;
  bool truncated;
};

TEST(TextLayouter, EveryScriptDrawsInItsDirectionInsideItsBox) {
  const Case cases[] = {
      {"latin", "Forest Friends", 36, 450, 86, 2, false, false},
      {"chinese", "森林里的朋友们一起玩耍", 36, 450, 86, 2, false, false},
      {"japanese", "森の友達と遊ぼう、カタカナもひらがなも", 26, 450, 110, 0, false, false},
      {"korean", "숲속의 친구들과 함께 놀아요", 26, 450, 110, 0, false, false},
      {"arabic", "أصدقاء الغابة", 36, 450, 86, 2, true, false},
      {"hindi", "जंगल के दोस्त क्षत्रिय", 36, 450, 86, 2, false, false},
      {"russian", "Лесные друзья", 36, 450, 86, 2, false, false},
      {"hebrew", "חברים ביער", 36, 450, 86, 2, true, false},
      {"thai", "เพื่อนในป่า", 36, 450, 86, 2, false, false},
      {"emoji", "Friends 🦊🦉🦡 ❤️", 36, 450, 86, 2, false, false},
      {"latin then arabic", "Kribble: أصدقاء الغابة 2", 36, 450, 86, 2, false, false},
      {"arabic then latin", "أصدقاء Forest الغابة 2024.", 36, 450, 86, 2, true, false},
      {"neutral start, arabic", "123 — أصدقاء", 36, 450, 86, 2, true, false},
      {"the long word", kLongWord, 36, 450, 86, 2, false, true},
      {"a long description", kLongDescription, 26, 450, 110, 0, false, true},
      {"a long arabic description", Repeat("اكتشف الكهوف المتلألئة وتاجر بما تجده. ", 40), 26, 450, 110, 0, true, true},
      {"control characters", "Name\x07\x1b[31m\tred\r", 36, 450, 86, 2, false, false},
      {"a stray override", "\xE2\x80\xAE" "Forest", 36, 450, 86, 2, false, false},
  };
  auto opened = OpenLayouter();
  ASSERT_TRUE(opened);
  TextMeasure& layouter = *opened;
  for (const Case& c : cases) {
    TextRequest request{c.text, c.fontSize, false, TextAlignment::TopLeft, c.maxLines, c.width, c.height, false};
    const TextLines lines = layouter.Layout(request);
    EXPECT_EQ(lines.missingGlyphs, 0) << c.what;
    EXPECT_EQ(lines.rightToLeft, c.rightToLeft) << c.what;
    EXPECT_EQ(lines.truncated, c.truncated) << c.what;
    EXPECT_GE(lines.lines, 1) << c.what;
    if (c.maxLines > 0) {
      EXPECT_LE(lines.lines, c.maxLines) << c.what;
    }
    EXPECT_LE(lines.height, c.height) << c.what;
    // The ink stays in the box (a pixel of slack for antialiasing).
    EXPECT_GT(lines.ink.width, 0) << c.what;
    EXPECT_GE(lines.ink.x, -1) << c.what;
    EXPECT_GE(lines.ink.y, -1) << c.what;
    EXPECT_LE(lines.ink.x + lines.ink.width, c.width + 1) << c.what;
    EXPECT_LE(lines.ink.y + lines.ink.height, c.height + 1) << c.what;
  }
}

TEST(TextLayouter, ANameTakesAtMostItsLinesAndTheLastEndsInAnEllipsis) {
  auto opened = OpenLayouter();
  ASSERT_TRUE(opened);
  TextMeasure& layouter = *opened;
  const std::string name = "The Great Adventure of the Little Fox in the Deep Dark Enchanted Forest";
  for (int maxLines : {1, 2}) {
    TextRequest request{name, 36, true, TextAlignment::TopLeft, maxLines, 450, 200, false};
    const TextLines lines = layouter.Layout(request);
    EXPECT_EQ(lines.lines, maxLines);
    EXPECT_TRUE(lines.truncated);
  }
  // Paragraphs count too: three short lines in a two-line name.
  TextRequest request{"One\nTwo\nThree", 36, false, TextAlignment::TopLeft, 2, 450, 200, false};
  EXPECT_EQ(layouter.Layout(request).lines, 2);
  EXPECT_TRUE(layouter.Layout(request).truncated);
  // A short name is not cut.
  TextRequest shortName{"Fox", 36, false, TextAlignment::TopLeft, 2, 450, 200, false};
  EXPECT_FALSE(layouter.Layout(shortName).truncated);
}

TEST(TextLayouter, AMegabyteDescriptionIsLaidOutFromItsFirstKilobytes) {
  auto opened = OpenLayouter();
  ASSERT_TRUE(opened);
  TextMeasure& layouter = *opened;
  const std::string huge = Repeat("Lanterns and moss. ", 1 << 16);  // over a megabyte
  ASSERT_GT(huge.size(), 1000000u);
  TextRequest whole{huge, 26, false, TextAlignment::TopLeft, 0, 960, 1920, true};
  TextRequest head = whole;
  const std::string prefix = huge.substr(0, kMaxLaidOutBytes);
  head.text = prefix;
  const TextLines a = layouter.Layout(whole);
  const TextLines b = layouter.Layout(head);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_FLOAT_EQ(a.height, b.height);
  // A cut in the middle of a character does not show as a broken one.
  const std::string wide = Repeat("森", kMaxLaidOutBytes);  // three bytes each
  TextRequest cjk{wide, 26, false, TextAlignment::TopLeft, 0, 960, 1920, true};
  EXPECT_EQ(layouter.Layout(cjk).missingGlyphs, 0);
}

// Columns of the picture that hold ink.
std::pair<int, int> InkColumns(const TextPicture& picture) {
  int left = picture.width, right = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4 + 3] > 64) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

TEST(TextLayouter, AnArabicLineStartsAtTheRightAndALatinOneAtTheLeft) {
  auto opened = OpenLayouter();
  ASSERT_TRUE(opened);
  TextMeasure& layouter = *opened;
  for (bool arabic : {true, false}) {
    const std::string text = arabic ? "أصدقاء الغابة" : "Forest Friends";
    TextRequest request{text, 40, false, TextAlignment::Left, 0, 800, 100, false};
    const TextPicture picture = layouter.Rasterise(request, Color::White(), 0.5f);
    ASSERT_EQ(picture.width, 400);
    auto [left, right] = InkColumns(picture);
    ASSERT_GE(right, left) << text;
    if (arabic) {
      EXPECT_GE(right, picture.width - 6) << "the line starts at the right";
      EXPECT_GT(left, picture.width / 3) << "and runs to the left for as long as it is";
    } else {
      EXPECT_LE(left, 6);
      EXPECT_LT(right, picture.width * 2 / 3);
    }
  }
}

TEST(TextLayouter, EmojiKeepTheirColoursWhateverTheTextsColour) {
  auto opened = OpenLayouter();
  ASSERT_TRUE(opened);
  TextMeasure& layouter = *opened;
  TextRequest request{"🦊", 80, false, TextAlignment::Left, 0, 200, 200, false};
  const TextPicture picture = layouter.Rasterise(request, Color::White(), 1.0f);
  bool coloured = false;
  for (size_t i = 0; i + 3 < picture.rgba.size() && !coloured; i += 4) {
    const uint8_t r = picture.rgba[i], g = picture.rgba[i + 1], b = picture.rgba[i + 2], a = picture.rgba[i + 3];
    coloured = a > 200 && std::max({r, g, b}) - std::min({r, g, b}) > 80;
  }
  EXPECT_TRUE(coloured) << "the fox is drawn in colour, not in the text's white";
}

bool SameLines(const TextLines& a, const TextLines& b) {
  return a.width == b.width && a.height == b.height && a.top == b.top && a.ink.x == b.ink.x && a.ink.y == b.ink.y &&
         a.ink.width == b.ink.width && a.ink.height == b.ink.height && a.lines == b.lines &&
         a.truncated == b.truncated && a.missingGlyphs == b.missingGlyphs && a.rightToLeft == b.rightToLeft;
}

// A text that changes every frame lets go of the last one's layout and picture surface, and the next
// texts are laid out and drawn in them: each comes out as from a layouter that never drew another,
// whatever the one before it was, and one let go of is laid out again when drawn again.
TEST(TextLayouter, ATextDrawnWithWhatAnotherLetGoOfComesOutAsItsOwn) {
  const std::string cut = "The Great Adventure of the Little Fox in the Deep Dark Enchanted Forest";
  const TextRequest requests[] = {
      {"+18.11468 %", 40, false, TextAlignment::Center, 0, 500, 70, false},
      {"+18.13120 %", 40, false, TextAlignment::Center, 0, 500, 70, false},
      {cut, 36, true, TextAlignment::TopLeft, 2, 450, 200, false},
      {kLongDescription, 30, false, TextAlignment::TopLeft, 0, 900, 400, true},
      {"+100 %", 40, false, TextAlignment::Center, 0, 500, 70, false},
      {"مرحبا بالعالم", 36, false, TextAlignment::Right, 1, 450, 56, false},
      {cut, 36, true, TextAlignment::TopLeft, 1, 450, 200, false},
  };
  auto reusing = OpenLayouter();
  ASSERT_TRUE(reusing);
  const Color color{0.9f, 0.8f, 0.7f, 1};
  std::vector<TextPicture> firsts;
  for (size_t i = 0; i < std::size(requests); ++i) {
    const TextRequest& request = requests[i];
    auto fresh = OpenLayouter();
    ASSERT_TRUE(fresh);
    const TextPicture expected = fresh->Rasterise(request, color, 0.5f);
    ASSERT_GT(expected.width, 0) << i;
    const TextPicture drawn = reusing->Rasterise(request, color, 0.5f);
    EXPECT_EQ(drawn.width, expected.width) << i;
    EXPECT_EQ(drawn.height, expected.height) << i;
    EXPECT_TRUE(drawn.rgba == expected.rgba) << i << ": drawn in what " << (i ? "the one before" : "nothing") << " let go of";
    EXPECT_TRUE(SameLines(reusing->Layout(request), fresh->Layout(request))) << i;
    reusing->LetGo(request);
    firsts.push_back(drawn);
  }
  const uint64_t made = reusing->layouts();
  const TextPicture again = reusing->Rasterise(requests[0], color, 0.5f);
  EXPECT_TRUE(again.rgba == firsts[0].rgba) << "laid out again after it was let go of";
  EXPECT_EQ(reusing->layouts(), made + 1);
}

TEST(TextLayouter, AKeptLayoutIsNotMadeAgain) {
  auto opened = OpenLayouter();
  ASSERT_TRUE(opened);
  TextMeasure& layouter = *opened;
  TextRequest request{"Pebble Miner", 36, true, TextAlignment::Left, 1, 450, 56, false};
  layouter.Layout(request);
  const uint64_t made = layouter.layouts();
  layouter.Layout(request);
  layouter.Rasterise(request, Color::White(), 0.5f);
  EXPECT_EQ(layouter.layouts(), made);
  request.text = "Pebble Miner 2";
  layouter.Layout(request);
  EXPECT_EQ(layouter.layouts(), made + 1);
}

// The warm-up loads the other scripts' fonts only once the app lays out a text that needs one: texts in
// Latin, with its punctuation and symbols, Greek and Cyrillic map none of them; a text in Chinese has
// the warm-up bring in the rest (emoji among them) aside.
TEST(TextLayouter, TheOtherScriptsFontsAreLoadedOnlyOnceATextNeedsThem) {
  auto mapped = [](const char* font) {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(font) != std::string::npos;
  };
  TextService service;
  service.LoadAside();
  // Far longer than the warm-up's Latin faces take; a layout before the warm-up starts would skip it.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  for (const char* text : {"Tap to Continue", "It\u2019s \u201cfree\u201d \u2013 5 \u20ac \u2026 \u00a9",
                           "\u0393\u03b5\u03b9\u03ac \u041f\u0440\u0438\u0432\u0435\u0442"}) {
    TextRequest latin{text, 44, false, TextAlignment::Center, 0, 900, 200, false};
    EXPECT_EQ(service.Layout(latin).missingGlyphs, 0) << text;
  }
  EXPECT_FALSE(mapped("NotoSansCJK"));
  EXPECT_FALSE(mapped("NotoColorEmoji"));
  TextRequest chinese{"\u4f60\u597d\u4e16\u754c", 44, false, TextAlignment::Center, 0, 900, 200, false};
  EXPECT_EQ(service.Layout(chinese).missingGlyphs, 0);
  EXPECT_TRUE(mapped("NotoSansCJK"));
  for (int i = 0; i < 300 && !mapped("NotoColorEmoji"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(mapped("NotoColorEmoji")) << "the warm-up's other scripts";
}

// A window's start has the text layout wait for the libraries it needs sooner: the load aside opens
// nothing before what it waits for has returned, then lays out as ever; a text laid out meanwhile
// does not wait for it.
TEST(TextLayouter, TheLoadAsideOpensTheLibraryOnlyAfterWhatItWaitsFor) {
  auto mapped = [] {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libkribble_text.so") != std::string::npos;
  };
  ASSERT_FALSE(mapped()) << "this test needs a process that has not opened the library";
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  {
    TextService service;
    service.LoadAside([&entered, released] {
      entered.set_value();
      released.wait();
    });
    entered.get_future().wait();
    // Time enough for a load that did not wait to have mapped it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(mapped());
    release.set_value();
    TextRequest request{"Tap to Continue", 44, false, TextAlignment::Center, 0, 900, 200, false};
    EXPECT_EQ(service.Layout(request).missingGlyphs, 0);
    EXPECT_TRUE(mapped());
  }
  // Laid out on the caller's own thread while the load aside still waits (waiting for it would hang).
  std::promise<void> letGo;
  std::shared_future<void> let = letGo.get_future().share();
  TextService other;
  other.LoadAside([let] { let.wait(); });
  TextRequest request{"Loading", 44, false, TextAlignment::Center, 0, 900, 200, false};
  EXPECT_EQ(other.Layout(request).lines, 1);
  letGo.set_value();
}

// A scroll view over a long page text and one over a list of entries: scrolled as far as it goes,
// the last line and the last entry are in view, just above its bottom.
TEST(ScrollView, ScrollingAsFarAsItGoesShowsTheEndOfAPageAndOfAList) {
  TestEngine test;
  Text* page = nullptr;
  ScrollView* pageView = nullptr;
  ScrollView* listView = nullptr;
  SceneObject* lastEntry = nullptr;
  test.engine().Provide<TextMeasure>(std::make_unique<TextService>());
  test.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    SceneObject& text = e.CreateObject("Page", &canvas);
    text.AddComponent<LayoutRect>().Place({0.5f, 0.5f}, {0, 0}, {960, 800});
    page = &text.AddComponent<Text>();
    page->SetText(kLongDescription);
    page->SetScrolls(true);
    page->SetAlignment(TextAlignment::TopLeft);
    pageView = &text.AddComponent<ScrollView>();
    pageView->SetEndPadding(10);

    SceneObject& list = e.CreateObject("List", &canvas);
    list.AddComponent<LayoutRect>().Fill();
    listView = &list.AddComponent<ScrollView>();
    listView->SetFirstScrolledChild(1);
    listView->SetInsets(250, 370);
    listView->SetEndPadding(10);
    e.CreateObject("Header", &list).AddComponent<LayoutRect>().Place({0.5f, 1}, {0, -100}, {1080, 200});
    for (int i = 0; i < 8; ++i) {
      lastEntry = &e.CreateObject("Entry" + std::to_string(i), &list);
      auto& rect = lastEntry->AddComponent<LayoutRect>();
      rect.Place({0.5f, 1}, {0, -270.0f - 250.0f * static_cast<float>(i)}, {1000, 240});
      rect.SetPivot({0.5f, 1});
    }
  });
  ASSERT_GT(pageView->max(), 0) << "the page is longer than its view";
  ASSERT_GT(listView->max(), 0) << "eight entries do not fit";
  for (ScrollView* view : {pageView, listView}) {
    EXPECT_FLOAT_EQ(view->ScrollBy(-50), 0) << "nothing before the start";
    const float max = view->max();
    EXPECT_FLOAT_EQ(view->ScrollBy(1e6f), max);
    EXPECT_FLOAT_EQ(view->offset(), max);
    EXPECT_FLOAT_EQ(view->ScrollBy(10), 0) << "nothing after the end";
  }
  const Rect pageRect = CanvasRect(page->object());
  Rect shifted = pageRect;
  shifted.y += pageView->offset();
  const Rect lines = test.engine().Get<TextMeasure>().Measure(*page, shifted).placed;
  EXPECT_NEAR(lines.y, pageRect.y + 10, 0.5f) << "the last line sits just above the view's bottom";
  const Rect entry = CanvasRect(*lastEntry);
  EXPECT_NEAR(entry.y, listView->view().y + 10, 0.5f) << "the last entry sits just above the view's bottom";
  // The header stays where it is.
  EXPECT_FLOAT_EQ(CanvasRect(listView->object().child(0)).y, 1920 - 100 - 100);
}

}  // namespace
}  // namespace kribble::testing
