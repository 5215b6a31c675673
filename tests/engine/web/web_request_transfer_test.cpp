// Web request transfers: progress, memory for the body, abort and destruction while in flight, routines.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/web/wait_for_request.hpp"
#include "tests/engine/web/web_fixture.hpp"

namespace kribble {
namespace {

// Runs web requests against a test server whose replies can be stopped halfway, so that a transfer
// can be examined while it is still in flight. ServeHeldBack registers the replies and starts the
// server, Feed writes 500 bytes and holds the rest until the gate opens, and ReceivedHalf runs the
// engine until those bytes have reached the request. After that a test opens the gate, aborts, or
// drops the request or its client. The last test waits for its requests inside a routine instead.
constexpr size_t kHalf = 500;

class WebTransferTest : public testing::WebTest {
 protected:
  // /held sends half of a 1000-byte body (or, chunked, half of one of unknown length), then waits for the gate.
  void ServeHeldBack() {
    http().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // The total given here is sent as the reply's length, and httplib calls the provider until
      // that many bytes are written: at offset 0 and again at 500.
      res.set_content_provider(2 * kHalf, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) { return Feed(offset, sink); });
    });
    http().Get("/held-chunked", [this](const httplib::Request&, httplib::Response& res) {
      // Without a length only sink.done() ends the reply, so the provider is called a third time,
      // at offset 1000, to say so.
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= 2 * kHalf) {
          sink.done();
          return true;
        }
        return Feed(offset, sink);
      });
    });
    StartServer();
  }
  bool Feed(size_t offset, httplib::DataSink& sink) {
    // Only the second half waits, so the first reaches the client while the gate is shut. A false
    // from the gate fails the provider and cuts the reply short.
    if (offset >= kHalf && !gate.Wait()) return false;
    const std::string part(kHalf, offset < kHalf ? 'a' : 'b');
    if (!sink.write(part.data(), part.size())) {
      ++writesRefused;
      return false;
    }
    return true;
  }
  // Stopping on isDone as well makes a request that fails early return false at once instead of
  // using up the time limit.
  bool ReceivedHalf(const WebRequest& request) {
    return engine.RunUntil([&] { return request.downloadedBytes() >= kHalf || request.isDone(); }, 10.0) &&
           !request.isDone();
  }

  std::atomic<int> writesRefused{0};
};

TEST_F(WebTransferTest, ProgressFollowsTheBytesWhenTheLengthIsKnown) {
  ServeHeldBack();
  auto request = Fetch(server.url("/held"));
  EXPECT_EQ(request->downloadProgress(), 0.0f);
  ASSERT_TRUE(ReceivedHalf(*request));
  // Exactly 500, not just at least: the shut gate holds back every later byte. Progress is then
  // 500 / 1000 = 0.5.
  EXPECT_EQ(request->downloadedBytes(), kHalf);
  EXPECT_FLOAT_EQ(request->downloadProgress(), 0.5f);

  gate.Open();
  ASSERT_TRUE(FinishesInTime(*request));
  EXPECT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_EQ(BodyText(*request), std::string(kHalf, 'a') + std::string(kHalf, 'b'));
}

TEST_F(WebTransferTest, ProgressStaysZeroUntilDoneWhenTheLengthIsUnknown) {
  ServeHeldBack();
  auto request = Fetch(server.url("/held-chunked"));
  ASSERT_TRUE(ReceivedHalf(*request));
  EXPECT_EQ(request->downloadedBytes(), kHalf);
  // With no total to divide by, progress stays at 0 although 500 bytes are in.
  EXPECT_EQ(request->downloadProgress(), 0.0f);

  gate.Open();
  ASSERT_TRUE(FinishesInTime(*request));
  EXPECT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_EQ(request->downloadedBytes(), 2 * kHalf);
  EXPECT_EQ(request->body().size(), 2 * kHalf);
}

TEST_F(WebTransferTest, AKnownLengthIsReservedOnceSoTheBodyIsNeverCopiedToGrow) {
  // 3145735 bytes: an odd size that a buffer growing by doubling would be unlikely to end on, so
  // capacity equal to size points to one exact reservation.
  const std::string payload(3 * 1024 * 1024 + 7, 'x');
  http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(payload.size(), "application/octet-stream",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               // At most 64 KiB goes out per call, so the body arrives in many
                               // pieces: 48 full ones and a last one of 7 bytes.
                               return sink.write(payload.data() + offset, std::min<size_t>(length, 64 * 1024));
                             });
  });
  StartServer();
  auto request = Fetch(server.url("/big"));
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(request->body().size(), payload.size());
  EXPECT_EQ(request->body().capacity(), payload.size());
}

TEST_F(WebTransferTest, AbortMidTransferDropsItAndReadsAsAborted) {
  ServeHeldBack();
  auto request = Fetch(server.url("/held"));
  ASSERT_TRUE(ReceivedHalf(*request));
  // Abort takes effect at once: the checks below run without another engine frame.
  request->Abort();
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), "aborted");
  EXPECT_EQ(client().inFlight(), 0u);

  // The rest of the reply must not reach the aborted request.
  gate.Open();
  engine.Frames(5);
  EXPECT_EQ(request->error(), "aborted");
  EXPECT_TRUE(request->body().empty());
  // Once aborted, a request is final: a second Abort and a late Send leave both its error and the
  // in-flight count as they were.
  request->Abort();
  request->Send();
  EXPECT_EQ(request->error(), "aborted");
  EXPECT_EQ(client().inFlight(), 0u);
}

TEST_F(WebTransferTest, AbortBeforeSendMakesSendDoNothing) {
  ServeHeldBack();
  auto request = WebRequest::Get(client(), server.url("/held"));
  request->Abort();
  request->Send();
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), "aborted");
  EXPECT_EQ(client().inFlight(), 0u);
}

TEST_F(WebTransferTest, DroppingTheLastReferenceMidTransferCancelsIt) {
  ServeHeldBack();
  auto request = Fetch(server.url("/held"));
  ASSERT_TRUE(ReceivedHalf(*request));
  // Releasing the request is itself the cancel, and the count drops before any frame runs.
  request.reset();
  EXPECT_EQ(client().inFlight(), 0u);
  // The worker may still be receiving into the transfer: it must only touch memory it owns.
  gate.Open();
  engine.Frames(5);
  // A new request on the same client shows that the cancelled one left it usable.
  auto next = Fetch(server.url("/held"));
  ASSERT_TRUE(FinishesInTime(*next));
  EXPECT_FALSE(next->error().has_value()) << *next->error();
}

TEST_F(WebTransferTest, DestroyingTheClientMidTransferAbortsItsRequests) {
  ServeHeldBack();
  // Declared outside the block so that both requests outlive the engine and client created inside
  // it.
  std::shared_ptr<WebRequest> inFlight;
  std::shared_ptr<WebRequest> unsent;
  {
    testing::TestEngine own;
    auto& ownClient = own->Provide(std::make_unique<WebClient>());
    inFlight = WebRequest::Get(ownClient, server.url("/held"));
    inFlight->Send();
    unsent = WebRequest::Get(ownClient, server.url("/held"));
    ASSERT_TRUE(own.RunUntil([&] { return inFlight->downloadedBytes() >= kHalf; }));
  }
  EXPECT_TRUE(inFlight->isDone());
  EXPECT_EQ(inFlight->error(), "aborted");
  // This request was not in flight when its client went away, so it learns of that only here, and
  // must finish with an error rather than reach for the client.
  unsent->Send();
  EXPECT_TRUE(unsent->isDone());
  EXPECT_EQ(unsent->error(), "the web client has shut down");
  inFlight.reset();
  unsent.reset();
}

class Downloader final : public ComponentOf<Downloader> {
 public:
  static constexpr const char* kTypeName = "Downloader";
  std::string url;

  void OnStart() override { StartRoutine(Download()); }
  Routine Download() {
    auto request = WebRequest::Get(engine().Get<WebClient>(), url);
    request->Send();
    co_await WaitForRequest(*request);
    // Records a wait that ended too soon as a different step, which the test's final comparison
    // would catch.
    steps.push_back(request->isDone() ? "done" : "resumed early");
    auto missing = WebRequest::Get(engine().Get<WebClient>(), url + "-missing");
    missing->Send();
    // A capture that owns nothing is safe in a co_await operand.
    co_await WaitUntil([r = missing.get()] { return r->isDone(); });
    // The first reply is read only after the second wait, so its body has to survive the frames in
    // between.
    steps.push_back(request->text() + " / " + missing->error().value_or("no error"));
  }
  std::vector<std::string> steps;
};

TEST_F(WebTransferTest, ARoutineWaitsForTheRequestAcrossFrames) {
  http().Get("/catalogue", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"apps\":[]}", "application/json");
  });
  StartServer();
  Downloader* downloader = nullptr;
  engine.Build([&](Engine& e) {
    downloader = &e.CreateObject("Downloader").AddComponent<Downloader>();
    // Set while the object is being built, because the routine started by OnStart reads it for its
    // first request.
    downloader->url = server.url("/catalogue");
  });
  ASSERT_TRUE(engine.RunUntil([&] { return downloader->steps.size() == 2; }));
  // No handler serves the "-missing" path, so the server's 404 status line becomes that request's
  // error.
  EXPECT_EQ(downloader->steps, (std::vector<std::string>{"done", "{\"apps\":[]} / HTTP/1.1 404 Not Found"}));
}

}  // namespace
}  // namespace kribble
