/*
 * Drives a Platform built by MakeRecordingPlatform, whose services report the calls they accept as
 * PlatformEvent values instead of leaving the process. Recording collects those events in order
 * through the onEvent callback, and the tests compare names and fields with the calls made. The
 * RecordingPlatformControl handed out beside the platform changes reachability and ping answers
 * after construction. Gallery saves are tested twice: directly, with the path returned at once,
 * and through an engine's disk lane, where path and event arrive only while the engine runs.
 */
#include "engine/platform/recording_platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gfx/resources.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/platform/fake_java_bridge.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Members are destroyed in reverse order, so the platform goes first, while the event list its
// callback writes to still exists. The callback holds `this`, so a Recording must stay where it
// was built.
struct Recording {
  explicit Recording(RecordingPlatformOptions options = {}) {
    // Replaces any onEvent the caller put into the options; a test reads `events` instead.
    options.onEvent = [this](const PlatformEvent& e) { events.push_back(e); };
    // Without a folder from the caller, pictures land inside this test's own temporary folder.
    if (options.picturesDir.empty()) options.picturesDir = dir / "Pictures";
    platform = MakeRecordingPlatform(std::move(options), &control);
  }
  testing::TempDir dir;
  std::vector<PlatformEvent> events;
  std::shared_ptr<RecordingPlatformControl> control;
  std::unique_ptr<Platform> platform;
};

TEST(RecordingPlatform, AcceptedCallsBecomeEventsRefusedOnesDoNot) {
  Recording r;
  std::string file = r.dir / "mod.mcaddon";
  ASSERT_TRUE(Storage::WriteAll(file, std::string_view("zip")).ok());

  EXPECT_TRUE(r.platform->urls->OpenUrl("https://x.test/a").ok());
  EXPECT_FALSE(r.platform->urls->OpenUrl("javascript:alert(1)").ok());
  EXPECT_TRUE(r.platform->files->OpenFile(file).ok());
  // Refused calls return an error and must leave no trace in `events`.
  Status missing = r.platform->files->OpenFile(r.dir / "missing");
  EXPECT_EQ(missing.error(), "File does not exist at path or permission denied: " + (r.dir / "missing"));
  EXPECT_FALSE(r.platform->files->OpenFile("").ok());

  Texture skin(2, 1);
  auto first = r.platform->gallery->SaveImage(skin, "3VUvaru", "Skin");
  // The same album and name again must not overwrite the first picture: the second file becomes
  // "Skin (1).png".
  auto second = r.platform->gallery->SaveImage(skin, "3VUvaru", "Skin");
  // An album with a path in it could leave the pictures folder, so it is refused.
  EXPECT_FALSE(r.platform->gallery->SaveImage(skin, "../x", "Skin").ok());
  EXPECT_FALSE(r.platform->gallery->SaveImage(skin, "3VUvaru", "Skin.jpg").ok());
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(Storage::Exists(*first));
  EXPECT_TRUE(Storage::Exists(*second));

  std::vector<ShareOutcome> outcomes;
  r.platform->share->Share("Subject", "Text", [&](ShareOutcome o, const std::string&) { outcomes.push_back(o); });
  // The callback has already run when Share returns, so no frames are needed here.
  EXPECT_EQ(outcomes, std::vector<ShareOutcome>{ShareOutcome::Shared});

  auto ping = r.platform->pinger->StartPing("127.0.0.1");
  EXPECT_TRUE(ping->isDone());
  EXPECT_FALSE(r.platform->pinger->StartPing("")->isDone());

  std::string albumDir = r.dir / "Pictures/3VUvaru";
  // Twelve service calls were made above and six were refused, which leaves these six events in
  // call order.
  std::vector<std::pair<std::string, Fields>> expected = {
      {"open-url", {{"url", "https://x.test/a"}}},
      {"open-file", {{"path", file}}},
      {"gallery", {{"album", "3VUvaru"}, {"file", "Skin.png"}, {"path", albumDir + "/Skin.png"}}},
      {"gallery", {{"album", "3VUvaru"}, {"file", "Skin (1).png"}, {"path", albumDir + "/Skin (1).png"}}},
      {"share", {{"subject", "Subject"}, {"text", "Text"}}},
      {"ping", {{"host", "127.0.0.1"}}},
  };
  // Fatal on purpose: the loop and the lookups after it index `events` without a further check.
  ASSERT_EQ(r.events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.events[i].name, expected[i].first) << i;
    EXPECT_EQ(r.events[i].fields, expected[i].second) << r.events[i].name;
  }
  EXPECT_EQ(r.events[2].Field("file"), "Skin.png");
  EXPECT_EQ(r.events[2].Field("nothing"), "");
}

// A save on the disk lane: the picture as it was at the call, reported in a later frame on the main
// thread, saves in the order given.
TEST(RecordingPlatform, GallerySavesOnTheDiskLaneAreReportedLaterInOrder) {
  Recording r;
  testing::TestEngine t;
  t.Build([](Engine&) {});
  Texture skin(2, 1);
  skin.SetPixel(1, 0, {9, 8, 7, 255});
  std::vector<Result<std::string>> saved;
  // Two saves that collide on a name and one that must be refused, so that order, renaming and
  // failure show in a single run.
  for (const char* name : {"Skin", "Skin", "Skin.jpg"}) {
    r.platform->gallery->SaveImage(t.engine(), skin, "3VUvaru", name,
                                   [&saved](Result<std::string> path) { saved.push_back(std::move(path)); });
  }
  // Changed once the calls have returned. The file must still hold 9, 8, 7, 255 at this pixel,
  // which proves the save does not read the caller's texture later.
  skin.SetPixel(1, 0, {0, 0, 0, 0});
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(r.events.empty()) << "reported before the save was made";
  ASSERT_TRUE(t.RunUntil([&saved] { return saved.size() == 3; }));
  ASSERT_TRUE(saved[0].ok() && saved[1].ok());
  EXPECT_EQ(*saved[0], r.dir / "Pictures/3VUvaru/Skin.png");
  EXPECT_EQ(*saved[1], r.dir / "Pictures/3VUvaru/Skin (1).png");
  // A refused save still answers through its callback, and in its turn, so three calls give three
  // results.
  EXPECT_EQ(saved[2].error(), "JPEG is not supported");
  // Only the two saves that succeeded are recorded.
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[1].fields, (Fields{{"album", "3VUvaru"}, {"file", "Skin (1).png"}, {"path", *saved[1]}}));
  auto written = LoadTextureFile(*saved[0]);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ((*written)->GetPixel(1, 0), (Color32{9, 8, 7, 255}));
}

TEST(RecordingPlatform, ControlChangesReachabilityAndPingsLater) {
  RecordingPlatformOptions options;
  options.reachability = Reachability::NotReachable;
  options.pingsAnswer = false;
  Recording r(std::move(options));
  EXPECT_EQ(r.platform->network->reachability(), Reachability::NotReachable);
  r.control->SetReachability(Reachability::ViaCarrierDataNetwork);
  EXPECT_EQ(r.platform->network->reachability(), Reachability::ViaCarrierDataNetwork);

  auto silent = r.platform->pinger->StartPing("ping.test");
  // A second pending ping, destroyed below before any answer, so that AnswerPendingPings has to
  // cope with one that is gone.
  auto dropped = r.platform->pinger->StartPing("ping.test");
  EXPECT_FALSE(silent->isDone());
  // The time stays -1 until an answer arrives, then becomes 0.
  EXPECT_EQ(silent->time(), -1);
  dropped.reset();
  // Applies to pings started from here on; those already waiting need AnswerPendingPings.
  r.control->SetPingsAnswer(true);
  EXPECT_FALSE(silent->isDone()) << "a ping started while silent stays silent on its own";
  EXPECT_TRUE(r.platform->pinger->StartPing("ping.test")->isDone());
  r.control->AnswerPendingPings();
  EXPECT_TRUE(silent->isDone());
  EXPECT_EQ(silent->time(), 0);
  // Each of the three StartPing calls is recorded when made, whether it was answered, left waiting
  // or dropped.
  EXPECT_EQ(r.events.size(), 3u);
}

TEST(RecordingPlatform, CarriesIdAndJavaBridge) {
  RecordingPlatformOptions options;
  options.id = PlatformId::Android;
  auto java = std::make_unique<FakeJavaBridge>();
  // Taken before the move, since ownership passes through the options to the platform. Comparing
  // addresses shows it is the very same bridge.
  JavaBridge* raw = java.get();
  options.java = std::move(java);
  Recording r(std::move(options));
  EXPECT_EQ(r.platform->id, PlatformId::Android);
  EXPECT_EQ(r.platform->java.get(), raw);
  EXPECT_EQ(r.platform->engineVersion, "kribble-engine 0.1");

  // Default options: no Java bridge, a neutral id and a reachable local network.
  Recording plain;
  EXPECT_EQ(plain.platform->id, PlatformId::Other);
  EXPECT_EQ(plain.platform->java, nullptr);
  EXPECT_EQ(plain.platform->network->reachability(), Reachability::ViaLocalAreaNetwork);
}

}  // namespace
}  // namespace kribble
