// The local push SDK's device ids: a push user id made once and kept in a file of its own.
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/background_task.hpp"
#include "push/sdk/uuid.hpp"
#include "tests/push/push_fixture.hpp"
#include "tests/support/gate.hpp"

namespace kribble::testing {
namespace {

// Checks how the local push SDK makes its user id, keeps it in a file and hands it out. The
// fixture gives the engine a Storage on a temporary directory, and Ids asks one SDK for its ids,
// polling it until the callback fires. Two SDKs in one test share that directory, which is how a
// second run of the program is played. Callbacks come only in Poll, so a test that makes its own
// SDK must also poll it. The last test checks the UUID helpers by themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PushDeviceIds : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp also keeps the test body from running, so no test goes on with an
    // empty path.
    ASSERT_FALSE(data.path().empty());
    t->Provide(std::make_unique<Storage>(data.path()));
  }
  std::string IdFile() const { return data.path() + "/" + LocalPushSdk::kUserIdFile; }
  // The ids a fresh SDK reports through IdsAvailable, once the disk lane has read or written the id's
  // file.
  std::pair<std::string, std::optional<std::string>> Ids(LocalPushSdk& sdk) {
    std::pair<std::string, std::optional<std::string>> ids;
    bool called = false;
    sdk.IdsAvailable([&](const std::string& user, const std::optional<std::string>& token) {
      ids = {user, token};
      called = true;
    });
    EXPECT_FALSE(called) << "ids arrive in the poll step";
    // The predicate polls as well as tests, because these SDKs are locals of the tests and are not
    // provided to the engine.
    EXPECT_TRUE(t.RunUntil([&] {
      sdk.Poll();
      return called;
    }));
    return ids;
  }

  TempDir data;
  TestEngine t;
};

TEST_F(PushDeviceIds, TheUserIdIsMadeOnceAndKeptAcrossRuns) {
  LocalPushSdk first(t.engine(), "");
  auto [id, token] = Ids(first);
  EXPECT_TRUE(IsUuid(id)) << id;
  EXPECT_FALSE(token.has_value()) << "no token before initialisation";
  // ReadFile gives an empty string for a file it cannot open, so a missing file fails here as
  // well.
  EXPECT_EQ(ReadFile(IdFile()), id + "\n");

  // The second SDK shares no memory with the first, so an equal id must have come through the
  // file.
  LocalPushSdk second(t.engine(), "");
  EXPECT_EQ(Ids(second).first, id);
}

TEST_F(PushDeviceIds, TheTokenComesWithInitialisationWithAnAppId) {
  LocalPushSdk withId(t.engine(), "");
  // The first member is the app id: "app" brings a token, while the empty one further down leaves
  // the device without.
  withId.EndInit(PushSdk::InitSettings{"app", "", {}, {}, {}});
  auto token = Ids(withId).second;
  ASSERT_TRUE(token.has_value());
  EXPECT_FALSE(token->empty());

  LocalPushSdk withoutId(t.engine(), "");
  withoutId.EndInit(PushSdk::InitSettings{"", "", {}, {}, {}});
  EXPECT_FALSE(Ids(withoutId).second.has_value());
}

TEST_F(PushDeviceIds, AnUnreadableIdFileIsKeptAsideAndReplaced) {
  // The bad file has to be in place before the SDK is made, or a new id could be written first.
  ASSERT_TRUE(Storage::WriteAll(IdFile(), std::string_view("not an id")).ok());
  LocalPushSdk sdk(t.engine(), "");
  const std::string id = Ids(sdk).first;
  EXPECT_TRUE(IsUuid(id));
  EXPECT_EQ(ReadFile(IdFile() + ".bad"), "not an id");
  EXPECT_EQ(ReadFile(IdFile()), id + "\n");
  EXPECT_TRUE(t.log().Contains("does not hold a push user id"));
}

// The id's file is read and written on the disk lane: frames go on meanwhile, and the events that
// carry the id, with every event after them, wait for it in their order.
TEST_F(PushDeviceIds, EventsWithTheIdWaitForItsFileWhileFramesGoOn) {
  Gate disk;
  // Occupies the disk lane until disk.Open(), so the SDK's work on the id file queues behind it.
  // It has to start before the SDK is made, or the file could be read at once.
  BackgroundTask<bool> held = RunInBackground(t.engine(), BackgroundLane::Disk, [&disk] { return disk.Wait(); });
  LocalPushSdk sdk(t.engine(), "");
  std::vector<std::string> seen;
  sdk.AddPermissionObserver([&](const PermissionStateChanges&) { seen.push_back("permission"); });
  sdk.AddSubscriptionObserver([&](const SubscriptionStateChanges& c) {
    seen.push_back("subscription from " + c.from.userId + " to " + c.to.userId);
  });
  sdk.AddEmailSubscriptionObserver([&](const EmailSubscriptionStateChanges&) { seen.push_back("email"); });
  // Four events go in as permission, ids, subscription, email. The permission change carries no id
  // and has nothing waiting before it, so it comes through at once; the email change waits
  // although its observer shows no id, because it stands behind two that do.
  sdk.DeliverPermissionChange(PermissionStateChanges{PermissionStatus::NotDetermined, PermissionStatus::Authorized});
  sdk.IdsAvailable([&](const std::string& user, const std::optional<std::string>&) { seen.push_back("ids " + user); });
  sdk.DeliverSubscriptionChange("u-2", true);
  sdk.DeliverEmailSubscriptionChange(EmailSubscriptionStateChanges{});
  for (int frame = 0; frame < 5; ++frame) {
    t.Frames(1);
    sdk.Poll();
  }
  EXPECT_EQ(seen, std::vector<std::string>{"permission"});
  EXPECT_FALSE(std::filesystem::exists(IdFile()));
  EXPECT_FALSE(sdk.pushUserId().has_value());

  disk.Open();
  ASSERT_TRUE(t.RunUntil([&] {
    sdk.Poll();
    return seen.size() == 4;
  }));
  ASSERT_TRUE(sdk.pushUserId().has_value());
  const std::string id = *sdk.pushUserId();
  EXPECT_EQ(seen,
            (std::vector<std::string>{"permission", "ids " + id, "subscription from " + id + " to u-2", "email"}));
  EXPECT_EQ(ReadFile(IdFile()), id + "\n");
}

TEST(Uuid, RandomUuidsAreVersionFourAndDiffer) {
  const std::string a = MakeRandomUuid(), b = MakeRandomUuid();
  EXPECT_TRUE(IsUuid(a));
  EXPECT_NE(a, b);
  // The groups have 8, 4, 4, 4 and 12 digits with hyphens between them. Index 14 (8+1+4+1) opens
  // the third group with the version digit; index 19 opens the fourth, where the variant bits
  // leave only 8, 9, a or b.
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  // In turn: empty, without hyphens, one digit short in the last group, and of the right length
  // but ending in a letter that is no hex digit.
  for (const char* bad : {"", "1b4e28ba2fa111d2883f0016d3cca427", "1b4e28ba-2fa1-11d2-883f-0016d3cca42",
                          "1b4e28ba-2fa1-11d2-883f-0016d3cca42g"}) {
    EXPECT_FALSE(IsUuid(bad)) << bad;
  }
}

}  // namespace
}  // namespace kribble::testing
