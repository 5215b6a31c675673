// The promotion manager: single instance across scene loads, the delayed catalogue request, the log
// lines of each reply outcome, the data-arrived event, and the rate, share and privacy actions.
#include <gtest/gtest.h>

#include "tests/promo/promo_world.hpp"

namespace {

using FernHollowSdk::FernHollowSdkManager;
using kribble::testing::CatalogueEntry;
using kribble::testing::PromoWorld;
using Lines = std::vector<std::string>;

// Counts raises of the data-arrived event.
class EventCounter final : public kribble::ComponentOf<EventCounter> {
 public:
  static constexpr const char* kTypeName = "EventCounter";
  int raised = 0;
  // Copied inside the handler, so it shows that the manager sets its own flag before raising the
  // event, not merely some time later.
  bool arrivedFlagAtEvent = false;
  int flaggedVideosAtEvent = 0;
  void OnArrive() {
    ++raised;
    auto* m = FernHollowSdkManager::Instance(engine()).get();
    arrivedFlagAtEvent = m->isCrossPromoDataArrived;
    for (const auto& e : m->crossPromoAssetsRoot.data) flaggedVideosAtEvent += e->isVideoDownloaded;
  }

 protected:
  void OnEnable() override { FernHollowSdkManager::OnDataArrive(engine()).Subscribe(this, &EventCounter::OnArrive); }
  void OnDisable() override { FernHollowSdkManager::OnDataArrive(engine()).Unsubscribe(this, &EventCounter::OnArrive); }
};

// Puts a manager and a listening counter into one scene, with a switch for each kind of media. The
// counter stays owned by its engine object; the pointer is valid only while that object lives.
EventCounter* BuildManagerAndCounter(PromoWorld& world, bool video = true, bool banner = true, bool icon = true) {
  EventCounter* counter = nullptr;
  world.te().Build([&](kribble::Engine& e) {
    world.AddManager(e, video, banner, icon);
    counter = &e.CreateObject("Counter").AddComponent<EventCounter>();
  });
  return counter;
}

TEST(FernHollowSdkManager, WaitsAFifthOfASecondThenPostsTheGameIdOnce) {
  PromoWorld world;
  world.ServeCatalogue({});
  world.te().Build([&](kribble::Engine& e) { world.AddManager(e, false, false, false); });
  // The delay is 0.2 s, which is 12 frames of 1/60 s. After 11 frames only 0.183 s have passed,
  // and the one frame further down completes the delay.
  world.te().Frames(11);  // 11/60 s: not yet
  EXPECT_FALSE(world.te().log().Contains("IEGetCrossPromoData "));
  world.te().Frames(1);
  EXPECT_TRUE(world.te().log().Contains("IEGetCrossPromoData "));
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_EQ(world.catalogueRequests(), 1);
  EXPECT_EQ(world.lastCatId(), "42");
  // Two more seconds, ten times the first delay, in which a repeated request would show.
  world.te().Frames(120);
  EXPECT_EQ(world.catalogueRequests(), 1) << "no retry, no refresh";
}

TEST(FernHollowSdkManager, ASecondSceneLoadDestroysTheDuplicateAndSendsNoSecondRequest) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  world.te().Build([&](kribble::Engine& e) {
    world.AddManager(e, false, false, false);
    e.CreateObject("SceneContent");
  });
  // Kept from before the load, so that the comparison by address afterwards tells the old manager
  // from a new one that took its place.
  FernHollowSdkManager* first = FernHollowSdkManager::Instance(world.engine()).get();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(world.RunUntilReplyHandled());

  // Loading builds the scene again and with it a second manager, which has to give way to the
  // first within the next frame.
  world.engine().LoadScene();
  world.te().Frames(1);
  EXPECT_EQ(FernHollowSdkManager::Instance(world.engine()).get(), first);
  int managers = 0;
  // Counted over all objects, because Instance returns a single manager and would not reveal a
  // duplicate that was still alive.
  for (auto* o : world.engine().AllObjects()) managers += o->GetComponent<FernHollowSdkManager>() != nullptr;
  EXPECT_EQ(managers, 1);
  EXPECT_TRUE(first->isCrossPromoDataArrived) << "the first manager and its catalogue survive the load";
  // A full second is well beyond the 0.2 s delay, so a request from the duplicate would have gone
  // out by now.
  world.te().Frames(60);
  EXPECT_EQ(world.catalogueRequests(), 1);
}

TEST(FernHollowSdkManager, CatalogueReadLogsInOrderAndRaisesTheEventOnce) {
  PromoWorld world;
  // In this raw literal \/ and \n are two characters each, just as the server sends them.
  world.SetCatalogue(200, R"({"status":false,"message":"m","data":[{"appname":"A","appvideourl":"http:\/\/127.0.0.1:1\/a"},{"appname":"B","appdescription":"x\ny"}]})");
  EventCounter* counter = BuildManagerAndCounter(world, false, false, false);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  const std::string body = R"({"status":false,"message":"m","data":[{"appname":"A","appvideourl":"http:\/\/127.0.0.1:1\/a"},{"appname":"B","appdescription":"x\ny"}]})";
  // The same reply after unescaping: each \/ has become a plain slash, and \n a real line break
  // inside the string value. This is an ordinary literal, so its own \n is that single byte.
  const std::string unescaped = "{\"status\":false,\"message\":\"m\",\"data\":[{\"appname\":\"A\",\"appvideourl\":\"http://127.0.0.1:1/a\"},{\"appname\":\"B\",\"appdescription\":\"x\ny\"}]}";
  // The order shows the path of a good reply: the raw body, the unescaped text twice, the line for
  // the stored catalogue, and last the bare "data " that ends the handling.
  EXPECT_EQ(world.LogFrom("IEGetCrossPromoData "),
            (Lines{"IEGetCrossPromoData ", "data " + body, "data " + unescaped, "data1 " + unescaped,
                   "All Data arrives sucessfully", "data "}));
  FernHollowSdkManager* m = world.manager();
  ASSERT_EQ(m->crossPromoAssetsRoot.data.size(), 2u) << "a false status changes nothing";
  EXPECT_EQ(m->crossPromoAssetsRoot.data[0]->appvideourl, "http://127.0.0.1:1/a");
  // The line break comes from the unescaping step, and the reader has to accept it as a raw byte
  // within the string.
  EXPECT_EQ(m->crossPromoAssetsRoot.data[1]->appdescription, "x\ny");
  EXPECT_TRUE(m->isCrossPromoDataArrived);
  EXPECT_EQ(counter->raised, 1);
  EXPECT_TRUE(counter->arrivedFlagAtEvent);
  EXPECT_EQ(world.allMediaRequests(), 0) << "all switches off: nothing is downloaded";
}

// One reply and the log it must cause. An expected line "<error>" stands for any line that starts
// with "unreadable catalogue: ", so the reader's wording can change without touching the table.
struct FailureCase {
  const char* name;
  int status;
  std::string body;
  Lines expected;  // after "IEGetCrossPromoData "
};

TEST(FernHollowSdkManager, FailedRepliesLogTheirLinesAndLeaveNoCatalogue) {
  // Each case stops at a different step. The 404 never reaches unescaping. In {"a":"\d"} the
  // backslash is the character at offset 6, counted from 0, and handling ends there. An escaped
  // quote is unescaped to a bare one, which ends the string early and makes the text unreadable.
  // In the last case the raw literal holds a backslash and a zero; unescaping makes them one NUL,
  // so the expected lines are joined from pieces around '\0' to keep what follows it.
  const FailureCase cases[] = {
      {"HTTP 404 with a body", 404, "no such game",
       {"HTTP/1.1 404 Not Found", "USer Craetion failed : no such game", "data "}},
      {"empty body", 200, "", {"data ", "data ", "data "}},
      {"unescape error", 200, R"({"a":"\d"})",
       {R"(data {"a":"\d"})", "Unrecognised escape sequence \\d at offset 6"}},
      {"escaped quote", 200, R"({"data":[{"appname":"x\"y"}]})",
       {R"(data {"data":[{"appname":"x\"y"}]})", R"(data {"data":[{"appname":"x"y"}]})",
        R"(data1 {"data":[{"appname":"x"y"}]})", "<error>"}},
      {"text after the root", 200, "{} {}", {"data {} {}", "data {} {}", "data1 {} {}", "<error>"}},
      {"text after a NUL behind the root", 200, R"({"data":[{"appname":"A"}]}\0x)",
       {R"(data {"data":[{"appname":"A"}]}\0x)", std::string(R"(data {"data":[{"appname":"A"}]})") + '\0' + "x",
        std::string(R"(data1 {"data":[{"appname":"A"}]})") + '\0' + "x", "<error>"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case, so that log lines, event counts and requests do not carry over.
    PromoWorld world;
    world.SetCatalogue(c.status, c.body, "text/plain");
    EventCounter* counter = BuildManagerAndCounter(world);
    ASSERT_TRUE(world.RunUntilReplyHandled());
    // The reply's steps run on the worker: wait for the lines rather than a fixed number of frames,
    // then a few more frames show that nothing else follows.
    world.te().RunUntil([&] { return world.LogFrom("IEGetCrossPromoData ").size() >= c.expected.size() + 1; });
    world.te().Frames(5);
    Lines lines = world.LogFrom("IEGetCrossPromoData ");
    ASSERT_FALSE(lines.empty());
    // Drops the "IEGetCrossPromoData " line, which every case shares and the table leaves out.
    lines.erase(lines.begin());
    // An assertion, because the loop below uses the same index for both lists.
    ASSERT_EQ(lines.size(), c.expected.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (c.expected[i] == "<error>") {
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(lines[i].rfind("unreadable catalogue: ", 0), 0u) << lines[i];
      } else {
        EXPECT_EQ(lines[i], c.expected[i]);
      }
    }
    EXPECT_FALSE(world.manager()->isCrossPromoDataArrived);
    EXPECT_TRUE(world.manager()->crossPromoAssetsRoot.data.empty());
    EXPECT_EQ(counter->raised, 0);
    EXPECT_EQ(world.allMediaRequests(), 0);
  }
}

TEST(FernHollowSdkManager, ANetworkErrorLogsTheErrorAndTheEmptyBody) {
  PromoWorld world;
  EventCounter* counter = nullptr;
  world.te().Build([&](kribble::Engine& e) {
    auto& m = world.AddManager(e, true, true, true);
    // Replaced while the scene is being built, before the delayed request reads it. Nothing
    // listens on the port, so the request fails without any HTTP reply.
    m.APIDataSettings.CrossPromoDataURL =
        "http://127.0.0.1:" + std::to_string(kribble::testing::ClosedLoopbackPort()) + "/catalogue";
    counter = &e.CreateObject("Counter").AddComponent<EventCounter>();
  });
  ASSERT_TRUE(world.RunUntilReplyHandled());
  Lines lines = world.LogFrom("IEGetCrossPromoData ");
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  // The wording depends on the platform's network code, so only its presence is checked.
  EXPECT_FALSE(lines[1].empty()) << "the request's error text";
  // No body was received, so nothing follows the colon and the space.
  EXPECT_EQ(lines[2], "USer Craetion failed : ");
  EXPECT_EQ(lines[3], "data ");
  EXPECT_EQ(counter->raised, 0);
}

TEST(FernHollowSdkManager, ReplyTextIsDecodedByItsCharset) {
  PromoWorld world;
  // "Café" in Latin-1.
  world.SetCatalogue(200, std::string("{\"data\":[{\"appname\":\"Caf\xE9\"}]}"), "application/json; charset=ISO-8859-1");
  world.te().Build([&](kribble::Engine& e) { world.AddManager(e, false, false, false); });
  ASSERT_TRUE(world.RunUntilReplyHandled());
  ASSERT_EQ(world.manager()->crossPromoAssetsRoot.data.size(), 1u);
  // The single byte E9 is é in Latin-1 but not valid UTF-8 by itself. Decoding by the declared
  // charset turns it into the two UTF-8 bytes C3 A9.
  EXPECT_EQ(world.manager()->crossPromoAssetsRoot.data[0]->appname, "Caf\xC3\xA9");
}

TEST(FernHollowSdkManager, RateSharePrivacyHandTheirAddressesToThePlatform) {
  PromoWorld world;
  world.ServeCatalogue({});
  world.te().Build([&](kribble::Engine& e) { world.AddManager(e, false, false, false); });
  FernHollowSdkManager* m = world.manager();
  m->Rate();
  m->OnClickPrivacyButton();
  m->Share();
  world.te().Frames(1);
  // The addresses appear in the order of the calls. Share opens none; it arrives as a platform
  // event instead, which is why it is looked up separately below.
  EXPECT_EQ(world.openedUrls(), (Lines{"https://play.example/store/apps/details?id=com.kribble.app",
                                       "https://privacy.example/policy"}));
  std::vector<kribble::PlatformEvent> shares;
  for (const auto& e : world.events()) {
    if (e.name == "share") shares.push_back(e);
  }
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0].Field("subject"), "Kribble For Minecraft PE");
  // The adjacent literals join into one string. Its double spaces and the blanks around each line
  // break are part of the text and must match exactly.
  EXPECT_EQ(shares[0].Field("text"),
            "Play This Awesome Application For Minecraft Mod  \n for Android User  "
            "https://play.example/store/apps/details?id=com.kribble.app"
            "   \n IPhone User  "
            "https://apps.example/app/apple-store/id123456");
  EXPECT_TRUE(world.te().log().Contains("Share result: Shared, selected app: "));
}

TEST(FernHollowSdkManager, PrivacyOpensAnUpperCaseSchemeAndARefusalNamesItsCause) {
  PromoWorld world;
  world.ServeCatalogue({});
  world.te().Build([&](kribble::Engine& e) { world.AddManager(e, false, false, false); });
  FernHollowSdkManager* m = world.manager();
  // The scheme is recognised whatever its case, and the address is handed on as written, not
  // changed to lower case.
  m->Settings.PrivacyPolicyUrl = "HTTP://privacy.example/policy";
  m->OnClickPrivacyButton();
  m->Settings.PrivacyPolicyUrl = "https://privacy.example/privacy policy";
  m->OnClickPrivacyButton();
  world.te().Frames(1);
  // Only the first address went out. The one with a space was stopped before it reached the
  // platform, and the log line below gives the address followed by the cause.
  EXPECT_EQ(world.openedUrls(), Lines{"HTTP://privacy.example/policy"});
  EXPECT_TRUE(world.te().log().Contains(
      "could not open https://privacy.example/privacy policy: refused to open \"https://privacy.example/privacy "
      "policy\": the address contains a space"));
}

TEST(FernHollowSdkManager, RateUsesOnlyTheAndroidBundleIdEvenWhenEmpty) {
  PromoWorld world;
  world.ServeCatalogue({});
  world.te().Build([&](kribble::Engine& e) {
    auto& m = world.AddManager(e, false, false, false);
    m.Settings.AndroidBundleId = "";
    // Set to a value that would show: if Rate fell back to this id, the address would end in 999.
    m.Settings.iOSAppBundleId = "999";
  });
  world.manager()->Rate();
  // An empty id does not stop the call; the address simply ends after "id=". No frame is run in
  // between, so Rate acts at once.
  EXPECT_EQ(world.openedUrls(), (Lines{"https://play.example/store/apps/details?id="}));
}

}  // namespace
