// The catalogue's arrival: the reply is read on the engine's worker while frames go on, and a long
// run of cached entries is spread over frames with the log lines in their order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/background_task.hpp"
#include "tests/promo/promo_world.hpp"

namespace {

using FernHollowSdk::FernHollowSdkManager;
using kribble::testing::CatalogueEntry;
using kribble::testing::PromoWorld;
using Lines = std::vector<std::string>;

// Records what a listener sees at the moment the event is raised, so a test can tell flags set
// before the event from flags set after it.
class EventCount final : public kribble::ComponentOf<EventCount> {
 public:
  static constexpr const char* kTypeName = "EventCount";
  int events = 0;
  // The sum over all entries of their three flags, so one fully cached entry adds 3. It keeps
  // adding from event to event, which is why the tests also check that events is 1.
  int flagsAtEvent = 0;
  void OnArrive() {
    ++events;
    for (const auto& e : FernHollowSdkManager::Instance(engine())->crossPromoAssetsRoot.data) {
      flagsAtEvent += e->isVideoDownloaded + e->isBannerDownloaded + e->isIconDownloaded;
    }
  }

 protected:
  // Subscribing and unsubscribing name the same object and method, so the pair matches and a
  // disabled probe is no longer called.
  void OnEnable() override { FernHollowSdkManager::OnDataArrive(engine()).Subscribe(this, &EventCount::OnArrive); }
  void OnDisable() override { FernHollowSdkManager::OnDataArrive(engine()).Unsubscribe(this, &EventCount::OnArrive); }
};

// Builds a scene with all three kinds of media switched on and a probe listening. The budget is
// set while the scene is built, before the reply can arrive. The default of 8000 microseconds is 8
// ms; zero forces the slowest spreading. The returned probe belongs to its engine object, so it
// must not be used after the world is gone.
EventCount* Build(PromoWorld& world, std::chrono::microseconds budget = std::chrono::microseconds(8000)) {
  EventCount* probe = nullptr;
  world.te().Build([&](kribble::Engine& e) {
    world.AddManager(e, true, true, true).cacheRunBudget = budget;
    probe = &e.CreateObject("Probe").AddComponent<EventCount>();
  });
  return probe;
}

bool AnyLineStartsWith(PromoWorld& world, const std::string& start) {
  for (const std::string& text : world.te().log().Texts()) {
    if (text.starts_with(start)) return true;
  }
  return false;
}

TEST(CatalogueArrival, TheReplyIsReadOnTheWorkerWhileFramesGoOn) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  world.Cache("Apromo.mp4");
  world.Cache("Awide.jpg");
  world.Cache("Aicon.jpg");
  // The worker is kept busy: the reply, once in, waits for it, and the frames meanwhile read nothing.
  std::atomic<bool> release{false};
  // Started before the scene is built, so it is ahead of the reply in the worker's queue. The flag
  // is captured by reference and declared first, so it outlives this handle.
  auto hold = kribble::RunInBackground(world.engine(), [&release] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  });
  EventCount* probe = Build(world);
  ASSERT_TRUE(world.te().RunUntil([&] { return world.catalogueRequests() == 1; }));
  // The condition is never true, so this simply runs frames until the limit of 0.3 is used up,
  // giving the reply time to come in behind the held worker.
  world.te().RunUntil([] { return false; }, 0.3);
  EXPECT_EQ(world.LogFrom("IEGetCrossPromoData "), (Lines{"IEGetCrossPromoData "}));
  // Even the raw body has not been logged, so the wait begins before the first step of handling
  // the reply.
  EXPECT_FALSE(AnyLineStartsWith(world, "data"));
  EXPECT_EQ(world.manager()->crossPromoAssetsRoot.data.size(), 0u);
  EXPECT_EQ(probe->events, 0);

  release = true;
  ASSERT_TRUE(world.RunUntilReplyHandled());
  const std::string body = world.CatalogueJson({{.appname = "A"}});
  const Lines lines = world.LogFrom("IEGetCrossPromoData ");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "data " + body);
  EXPECT_TRUE(lines[2].starts_with("data {")) << lines[2];
  // Cutting the 5 characters of "data " leaves the unescaped text, which must be logged a second
  // time unchanged behind "data1 ".
  EXPECT_EQ(lines[3], "data1 " + lines[2].substr(5));
  EXPECT_EQ(lines[4], "All Data arrives sucessfully");
  EXPECT_EQ(lines.back(), "data ");
  EXPECT_EQ(probe->events, 1);
  // One entry with its video, banner and icon all in the cache gives three flags, already set when
  // the event is raised.
  EXPECT_EQ(probe->flagsAtEvent, 3);
  EXPECT_EQ(world.allMediaRequests(), 0);
}

TEST(CatalogueArrival, ALongCachedRunIsSpreadOverFramesAndKeepsItsLinesInOrder) {
  PromoWorld world;
  constexpr int kEntries = 40;
  std::vector<CatalogueEntry> entries;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "App" + std::to_string(i);
    entries.push_back({.appname = name});
    world.Cache(name + "promo.mp4");
    world.Cache(name + "wide.jpg");
    world.Cache(name + "icon.jpg");
  }
  world.ServeCatalogue(entries);
  // No budget at all: every cached entry ends its routine's step.
  EventCount* probe = Build(world, std::chrono::microseconds(0));
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_EQ(probe->events, 1);
  EXPECT_EQ(probe->flagsAtEvent, 3 * kEntries);
  EXPECT_EQ(world.allMediaRequests(), 0);

  const std::string d = world.dataDir();
  Lines expected{"All Data arrives sucessfully"};
  // The runs follow one another: all videos, then all banners, then all icons. Icons are logged
  // with the banner's wording, so only the file suffix tells the last two runs apart.
  for (const char* line : {"video is available ", "Banner is available ", "Banner is available "}) {
    // The run is told from the number of lines collected so far: 1 before the videos, 41 before
    // the banners and 81 before the icons. It has to be worked out before the inner loop adds
    // lines.
    const char* suffix = expected.size() == 1 ? "promo.mp4" : expected.size() == 1 + kEntries ? "wide.jpg" : "icon.jpg";
    for (int i = 0; i < kEntries; ++i) expected.push_back(line + d + "/App" + std::to_string(i) + suffix);
  }
  expected.push_back("data ");
  EXPECT_EQ(world.LogFrom("All Data arrives sucessfully"), expected);

  // One entry a frame: the run took a frame for each cached entry of each kind.
  float stored = -1, arrived = -1;
  for (const auto& entry : world.te().log().entries) {
    // The starting value -1 means not seen yet. The final "data " counts only after this line, and
    // the comparison is exact, so the lines carrying the reply's text do not match.
    if (entry.text == "All Data arrives sucessfully") stored = entry.time;
    if (stored >= 0 && entry.text == "data ") arrived = entry.time;
  }
  // Each run of 40 entries has 39 steps from one entry to the next, so three runs give 117 frames,
  // or 1.95 s at 60 frames a second.
  EXPECT_GE(arrived - stored, (3 * kEntries - 3) / 60.0f);
}

TEST(CatalogueArrival, ALongRunOfEntriesWithoutAUsableAddressIsSpreadOverFramesToo) {
  PromoWorld world;
  constexpr int kEntries = 30;
  // Empty addresses and addresses that are refused, alternately: no request for any of them.
  std::string json = R"({"data":[)";
  for (int i = 0; i < kEntries; ++i) {
    // Even entries get an empty address and odd ones "nowhere/v.mp4", so both reasons for skipping
    // an entry take turns within a single run.
    json += std::string(i ? "," : "") + R"({"appname":"A)" + std::to_string(i) + R"(","appvideoname":"v","appvideourl":")" +
            (i % 2 ? "nowhere/v.mp4" : "") + R"("})";
  }
  json += "]}";
  world.SetCatalogue(200, json);
  PromoWorld* w = &world;
  EventCount* probe = nullptr;
  world.te().Build([&](kribble::Engine& e) {
    // Only videos are switched on, so there is one run and each entry contributes exactly three
    // lines.
    w->AddManager(e, true, false, false).cacheRunBudget = std::chrono::microseconds(0);
    probe = &e.CreateObject("Probe").AddComponent<EventCount>();
  });
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_EQ(probe->events, 1);
  EXPECT_EQ(world.allMediaRequests(), 0);

  Lines expected{"All Data arrives sucessfully"};
  for (int i = 0; i < kEntries; ++i) {
    expected.push_back("video is downloading" + std::string(i % 2 ? "nowhere/v.mp4" : ""));
    expected.push_back(i % 2 ? "refused the video address \"nowhere/v.mp4\" of entry " + std::to_string(i) + " (A" +
                                   std::to_string(i) + "): the address has no http:// or https:// scheme"
                             : "no video address for entry " + std::to_string(i));
    // This line closes a skipped entry too, although nothing was fetched, which makes it usable
    // below as the mark of an entry's end.
    expected.push_back("video is downloaded");
  }
  expected.push_back("data ");
  EXPECT_EQ(world.LogFrom("All Data arrives sucessfully"), expected);

  // No budget at all: each skipped entry ended its routine's step, one entry a frame.
  std::vector<float> times;
  for (const auto& entry : world.te().log().entries) {
    if (entry.text == "video is downloaded") times.push_back(entry.time);
  }
  ASSERT_EQ(times.size(), size_t{kEntries});
  // Strictly greater, not equal: two entries with the same time would have been skipped in one
  // step.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << "entry " << i;
}

}  // namespace
