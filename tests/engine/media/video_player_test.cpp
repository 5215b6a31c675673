/*
 * Runs a VideoPlayer inside a test engine on a small generated video and checks preparing,
 * playback, looping, errors, copying and shutdown. The fixture writes the video and builds one
 * player that draws into a shared target; a test then usually calls PrepareAndWait, starts
 * playback and runs frames until the target shows a given colour. Decoding happens on worker
 * threads, so the tests wait for conditions with a time-out instead of counting on a fixed number
 * of frames. TearDown checks that no worker is left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "engine/media/video_player.hpp"
#include "engine/media/video_worker.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/engine/media/video_writer.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

constexpr Color32 kRed = testing::kVideoRed;
constexpr Color32 kGreen = testing::kVideoGreen;
constexpr Color32 kBlue = testing::kVideoBlue;

bool Near(Color32 a, Color32 b) { return testing::NearVideoColour(a, b); }

::testing::AssertionResult ShowsColour(const Texture& texture, Color32 expected) {
  // The frames are one solid colour, so the centre pixel stands for the whole picture. Returning
  // an AssertionResult puts the actual pixel into the failure message.
  Color32 c = texture.GetPixel(texture.width() / 2, texture.height() / 2);
  if (Near(c, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel is (" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ","
                                       << int(c.a) << ")";
}

// Polls in real time, because the threads wind down without the engine running frames. The count
// is static, so it covers the workers of all players, copies included. Returns false once the
// deadline has passed.
bool WaitForWorkersToEnd(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (VideoWorker::runningThreads() > 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Gives each test its own video file, engine, player and target. The counters `prepared` and
// `errors` stay empty until PrepareAndWait has registered its handlers.
class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 64 x 48 at 10 frames a second: 0.3 s each of red, green and blue.
    video = dir / "promo.mp4";
    Status written = testing::WriteTestVideo(video, 64, 48, 10,
                                             {kRed, kRed, kRed, kGreen, kGreen, kGreen, kBlue, kBlue, kBlue});
    // A fatal failure here makes GoogleTest skip the test body, which would otherwise use the null
    // `player`. TearDown still runs, and resetting the empty optional is harmless.
    ASSERT_TRUE(written.ok()) << written.error();
    test.emplace();
    test->Build([this](Engine& engine) {
      player = &engine.CreateObject("Video").AddComponent<VideoPlayer>();
      player->targetTexture = target;
    });
  }

  void TearDown() override {
    // The engine goes first, since its players own the work being waited for. After this `player`
    // dangles.
    test.reset();
    // Destroyed players let their threads wind down on their own; none may be left behind.
    EXPECT_TRUE(WaitForWorkersToEnd(10));
  }

  // The handlers are added before Prepare so that no answer is missed. They stay registered, and
  // `prepared` goes on counting in later preparations, which several tests use. A failed ASSERT
  // leaves just this helper, not the calling test.
  void PrepareAndWait() {
    player->AddPrepareCompleted([this](VideoPlayer&) { ++prepared; });
    player->AddErrorReceived([this](VideoPlayer&, const std::string& message) { errors.push_back(message); });
    player->SetUrl(video);
    player->Prepare();
    ASSERT_TRUE(test->RunUntil([this] { return prepared > 0 || !errors.empty(); }, 10));
    ASSERT_TRUE(errors.empty()) << errors.front();
  }

  // Runs frames until the target shows a colour; the game time at that moment, or nullopt on time-out.
  std::optional<double> RunUntilShown(Color32 colour) {
    // (16, 12) is the centre of the 32 x 24 target. A test that resizes the target has to look at
    // another pixel.
    if (!test->RunUntil([&] { return Near(target->GetPixel(16, 12), colour); }, 10)) return std::nullopt;
    return test->engine().clock().preciseTime();
  }

  testing::TempDir dir;
  std::string video;
  // Declared after `dir` and so destroyed before it: the engine is gone before the directory that
  // holds its video.
  std::optional<testing::TestEngine> test;
  // Half the video's 64 x 48, so frames have to be scaled. Ownership is shared with the player,
  // which lets tests read the target whatever happens to the player.
  std::shared_ptr<RenderTexture> target = std::make_shared<RenderTexture>(32, 24);
  // Owned by the engine; invalid once its object is destroyed or the engine is reset.
  VideoPlayer* player = nullptr;
  int prepared = 0;
  std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, AnEngineGoingJoinsTheThreadsOfItsPlayers) {
  PrepareAndWait();
  player->Play();
  test->Frames(2);
  // Without a worker running at this point, the zero below would prove nothing.
  ASSERT_GT(VideoWorker::runningThreads(), 0);
  // The count is read straight after this with no waiting, so destroying the engine has to join
  // the threads, not just tell them to stop. TearDown's own reset then finds nothing left to do.
  test.reset();
  EXPECT_EQ(VideoWorker::runningThreads(), 0) << "a player's thread outlived its engine";
}

TEST_F(VideoPlayerTest, PrepareDeliversTheFirstFrameScaledIntoTheTargetOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  bool onMainThread = false;
  int removedCalls = 0;
  // Registered and removed again before preparing; its counter must still be 0 at the end.
  int removed = player->AddPrepareCompleted([&](VideoPlayer&) { ++removedCalls; });
  player->AddPrepareCompleted([&](VideoPlayer& source) {
    onMainThread = std::this_thread::get_id() == mainThread;
    EXPECT_EQ(&source, player);
    EXPECT_TRUE(source.isPrepared());
  });
  player->RemovePrepareCompleted(removed);
  // One handler is left of the two. PrepareAndWait adds its own after this check.
  EXPECT_EQ(player->prepareCompletedCount(), 1u);

  PrepareAndWait();
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(removedCalls, 0);
  EXPECT_TRUE(onMainThread);
  EXPECT_TRUE(player->isPrepared());
  EXPECT_FALSE(player->isPlaying());
  // The player reports the size of the video, not that of the smaller target it draws into.
  EXPECT_EQ(player->videoWidth(), 64);
  EXPECT_EQ(player->videoHeight(), 48);
  EXPECT_DOUBLE_EQ(player->frameRate(), 10);
  EXPECT_EQ(target->width(), 32) << "the texture keeps its size";
  EXPECT_TRUE(ShowsColour(*target, kRed));

  // Without playing, the picture stays on the first frame.
  test->Frames(60);
  EXPECT_TRUE(ShowsColour(*target, kRed));
  EXPECT_EQ(prepared, 1) << "prepare-completed is raised once";
}

TEST_F(VideoPlayerTest, PlayShowsFramesAtTheVideosRateOnTheGameClockAndLoops) {
  PrepareAndWait();
  // Taken before Play, so the measured times include any delay in starting. That suits the checks
  // below, which are lower bounds: a slow machine may show a frame late, but it must not come
  // early.
  const double start = test->engine().clock().preciseTime();
  player->Play();
  EXPECT_TRUE(player->isPlaying());

  std::optional<double> green = RunUntilShown(kGreen);
  ASSERT_TRUE(green) << "the picture never changed to the second colour";
  // Green is the fourth frame, index 3, due at 3 / 10 = 0.3 s. Blue follows at 0.6 s and the
  // second round at 0.9 s. The 1e-6 allows for floating-point rounding.
  EXPECT_GE(*green - start, 0.3 - 1e-6) << "a frame was shown before its time";
  std::optional<double> blue = RunUntilShown(kBlue);
  ASSERT_TRUE(blue);
  EXPECT_GE(*blue - start, 0.6 - 1e-6);

  // Looping is on by default: red comes back after the last frame.
  std::optional<double> redAgain = RunUntilShown(kRed);
  ASSERT_TRUE(redAgain) << "the video did not loop";
  EXPECT_GE(*redAgain - start, 0.9 - 1e-6);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, FrozenGameTimeHoldsThePicture) {
  PrepareAndWait();
  player->Play();
  test->engine().clock().SetTimeScale(0);
  // Give the worker real time to decode ahead; with the clock frozen nothing may be shown from it.
  for (int i = 0; i < 40; ++i) {
    test->Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(ShowsColour(*target, kRed));
  // Playback must carry on from where it was held, without another Play.
  test->engine().clock().SetTimeScale(1);
  EXPECT_TRUE(RunUntilShown(kGreen));
}

TEST_F(VideoPlayerTest, WithoutLoopingPlaybackEndsOnTheLastFrameAndPlayStartsOver) {
  player->isLooping = false;
  PrepareAndWait();
  player->Play();
  ASSERT_TRUE(RunUntilShown(kBlue));
  // Blue first appears with frame 6 of 0 to 8, so two more frames are due and the player is still
  // playing at that moment. The end has to be waited for separately.
  ASSERT_TRUE(test->RunUntil([this] { return !player->isPlaying(); }, 10));
  // Further frames after the end must neither clear the picture nor wrap round to red.
  test->Frames(30);
  EXPECT_TRUE(ShowsColour(*target, kBlue));

  player->Play();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(RunUntilShown(kRed)) << "playing an ended video starts it again";
}

TEST_F(VideoPlayerTest, PlayAfterTheTextureWasClearedShowsTheCurrentFrameAgain) {
  // What a panel does on prepare-completed: release and clear the texture, then play.
  bool clearedInHandler = false;
  // Added before PrepareAndWait's own handler, and calls Play from inside the event, so the player
  // has to accept being started by its own callback.
  player->AddPrepareCompleted([&](VideoPlayer& source) {
    target->Release();
    target->DiscardContents();
    clearedInHandler = target->GetPixel(16, 12) == Color32{};
    source.Play();
  });
  PrepareAndWait();
  // Proves that the target really was blank, so the red found next was drawn again and is not left
  // over from preparing.
  EXPECT_TRUE(clearedInHandler);
  // The update step of the same frame already shows the first frame again.
  EXPECT_TRUE(ShowsColour(*target, kRed));
  EXPECT_TRUE(target->isCreated()) << "rendering into a released texture creates it again";
}

TEST_F(VideoPlayerTest, StopRewindsAndTheNextPlayPreparesAgain) {
  PrepareAndWait();
  player->Play();
  ASSERT_TRUE(RunUntilShown(kGreen));
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  // Stop gives up the preparation at once, before another frame runs. That is why the next Play
  // raises prepare-completed a second time.
  EXPECT_FALSE(player->isPrepared());
  player->Play();
  ASSERT_TRUE(test->RunUntil([this] { return prepared == 2; }, 10));
  EXPECT_TRUE(ShowsColour(*target, kRed));
  EXPECT_TRUE(RunUntilShown(kGreen));
}

TEST_F(VideoPlayerTest, EveryPrepareIsAnsweredAndDeactivatingStopsThePlayer) {
  PrepareAndWait();
  player->Play();
  ASSERT_TRUE(RunUntilShown(kGreen));
  EXPECT_EQ(prepared, 1) << "playing a prepared video is not a new preparation";

  // A panel that is set up again for the same video asks a prepared player to prepare.
  player->SetUrl(video);
  // The player is already prepared and playing, so there is nothing to decode first, and a single
  // frame must be enough to deliver the answer.
  player->Prepare();
  test->Frames(1);
  EXPECT_EQ(prepared, 2);
  EXPECT_TRUE(player->isPlaying()) << "answering again does not interrupt playback";

  player->object().SetActive(false);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->isPrepared());
  // Gives a stray answer three frames in which to arrive; the count must stay at 2 while the
  // object is inactive.
  test->Frames(3);
  EXPECT_EQ(prepared, 2);
  player->object().SetActive(true);
  player->Prepare();
  ASSERT_TRUE(test->RunUntil([this] { return prepared == 3; }, 10));
  EXPECT_TRUE(ShowsColour(*target, kRed)) << "prepared again from the start";
}

TEST_F(VideoPlayerTest, FramesFollowATargetThatChangesSize) {
  PrepareAndWait();
  // Changes the target to 8 x 6 after preparing, with four zero bytes for each pixel.
  // RunUntilShown reads (16, 12), which is outside the new size, so this test looks at the new
  // centre (4, 3) itself.
  target->SetPixels(8, 6, std::vector<uint8_t>(8 * 6 * 4, 0));
  player->Play();
  ASSERT_TRUE(test->RunUntil([this] { return Near(target->GetPixel(4, 3), kGreen); }, 10));
  EXPECT_EQ(target->width(), 8);
}

TEST_F(VideoPlayerTest, WithoutATargetThePlayerKeepsTheVideosSize) {
  // With nothing to draw into there is no picture to check, so the test relies on the player's
  // state.
  player->targetTexture = nullptr;
  PrepareAndWait();
  EXPECT_TRUE(player->isPrepared());
  EXPECT_EQ(player->videoWidth(), 64);
  player->Play();
  test->Frames(30);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, UnplayableSourcesRaiseTheErrorEventWithAReadableMessage) {
  std::vector<uint8_t> noise(4096);
  uint32_t state = 99;
  // A fixed seed gives the same noise in each run.
  for (auto& b : noise) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
  const std::string randomFile = dir.Write("noise.mp4", noise);
  const std::string wav = dir / "silence.wav";
  testing::WriteSilentWav(wav);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(video, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Keeps the first third of a valid file, so its beginning looks like a proper MP4.
  const std::string cut = dir.Write("cut.mp4", std::span(bytes).first(bytes.size() / 3));

  struct Case {
    std::string name, url, expectedInMessage;
  };
  // The last column is a fragment that the message must contain: the file's name where a file
  // cannot be read, otherwise the reason in words. The network address is on the local machine, so
  // the case needs no connection.
  const std::vector<Case> cases{
      {"missing file", dir / "absent.mp4", "absent.mp4"},
      {"random bytes", randomFile, "noise.mp4"},
      {"no video stream", wav, "no video stream"},
      {"empty url", "", "no video URL"},
      {"network url", "http://127.0.0.1:9/promo.mp4", "only local video files"},
      // The index of an MP4 comes last, so a cut file is unreadable.
      {"file cut short", cut, "cut.mp4"},
  };
  int prepareCalls = 0;
  // PrepareAndWait is not used here because it fails on an error, which is the result wanted for
  // each case.
  player->AddPrepareCompleted([&](VideoPlayer&) { ++prepareCalls; });
  std::vector<std::string> messages;
  player->AddErrorReceived([&](VideoPlayer& source, const std::string& message) {
    EXPECT_EQ(&source, player);
    messages.push_back(message);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One player and one list serve all cases, so the list must be emptied before each. This also
    // shows that one failure does not spoil the next attempt.
    messages.clear();
    player->SetUrl(c.url);
    player->Prepare();
    ASSERT_TRUE(test->RunUntil([&] { return !messages.empty(); }, 10));
    // A few more frames after the first message, so that an error raised twice would make the
    // count below 2.
    test->Frames(3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.expectedInMessage), std::string::npos) << messages[0];
    EXPECT_FALSE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    // The text passed to the handler must also appear in the log, where it can be found when no
    // handler is registered.
    EXPECT_TRUE(test->log().Contains(messages[0]));
  }
  EXPECT_EQ(prepareCalls, 0);

  // After an error the same player prepares again.
  player->SetUrl(video);
  player->Prepare();
  EXPECT_TRUE(test->RunUntil([&] { return prepareCalls == 1; }, 10));
}

TEST_F(VideoPlayerTest, ErrorHandlersAreRemovedById) {
  int first = 0, second = 0;
  int id = player->AddErrorReceived([&](VideoPlayer&, const std::string&) { ++first; });
  player->AddErrorReceived([&](VideoPlayer&, const std::string&) { ++second; });
  EXPECT_EQ(player->errorReceivedCount(), 2u);
  player->RemoveErrorReceived(id);
  // An id that was not handed out must be ignored: the count drops from 2 to 1 because of the
  // first removal alone.
  player->RemoveErrorReceived(12345);
  EXPECT_EQ(player->errorReceivedCount(), 1u);
  player->SetUrl(dir / "absent.mp4");
  player->Prepare();
  ASSERT_TRUE(test->RunUntil([&] { return second > 0; }, 10));
  // `second` has been called by now, so the event was raised and the removed handler was passed
  // over.
  EXPECT_EQ(first, 0);
}

TEST_F(VideoPlayerTest, CopiesTakeTheSettingsButNotHandlersOrPlayback) {
  PrepareAndWait();
  player->isLooping = false;
  // Copied while the original is prepared and has handlers, so there is state that the copy must
  // not take over.
  SceneObject& copy = test->engine().Instantiate(player->object(), nullptr);
  VideoPlayer* twin = copy.GetComponent<VideoPlayer>();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->url(), video);
  // Both players hold the same texture object; the copy gets no target of its own.
  EXPECT_EQ(twin->targetTexture, target);
  EXPECT_FALSE(twin->isLooping);
  EXPECT_FALSE(twin->isPrepared());
  EXPECT_EQ(twin->prepareCompletedCount(), 0u);
  EXPECT_EQ(twin->errorReceivedCount(), 0u);

  bool twinPrepared = false;
  twin->AddPrepareCompleted([&](VideoPlayer&) { twinPrepared = true; });
  twin->Prepare();
  ASSERT_TRUE(test->RunUntil([&] { return twinPrepared; }, 10));
  EXPECT_EQ(prepared, 1) << "the original's handlers are not called for the copy";
}

TEST_F(VideoPlayerTest, DestroyingAPlayingPlayerEndsItsWorkAndItsPolling) {
  PrepareAndWait();
  player->Play();
  // Runs a few frames so that the player is destroyed in the middle of playback.
  test->Frames(5);
  // From here on `player` is dangling and must not be used.
  test->engine().Destroy(player->object());
  test->Frames(10);  // the engine must no longer poll the removed player
  // The engine is still alive, so nothing has to join the thread at once; it may end on its own,
  // and hence the wait.
  EXPECT_TRUE(WaitForWorkersToEnd(10));
}

}  // namespace
}  // namespace kribble
