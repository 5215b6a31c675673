// Web request replies: success, HTTP error statuses, network errors, cut-off replies, redirects, charsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/web/raw_reply_server.hpp"
#include "tests/engine/web/web_fixture.hpp"

namespace kribble {
namespace {

using testing::ClosedLoopbackPort;
using testing::RawReplyServer;

// Fetches replies from loopback servers and checks how each shows up in the request's code, error,
// body and text. Ordinary replies come from routes that are set before StartServer; replies whose
// exact bytes matter, such as odd status lines, oversized headers or broken bodies, come from a
// RawReplyServer. A test sends with Fetch and then runs frames through FinishesInTime before it
// reads the result, as a transfer completes only while the engine runs.
class WebReplyTest : public testing::WebTest {};

TEST_F(WebReplyTest, SuccessHandsOverBodyCodeAndContentType) {
  http().Get("/mod", [](const httplib::Request&, httplib::Response& res) {
    // The length is passed because the body contains a zero byte, where a plain C string would
    // end. The 20 bytes are the literal's 19 characters and its closing zero.
    res.set_content(std::string("PK\x03\x04 add-on \0 bytes", 20), "application/octet-stream");
  });
  StartServer();
  auto request = Fetch(server.url("/mod"));
  EXPECT_FALSE(request->isDone()) << "a transfer is handed over in a later frame's poll, not inside Send";
  ASSERT_TRUE(FinishesInTime(*request));

  EXPECT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->contentType(), "application/octet-stream");
  EXPECT_EQ(BodyText(*request), std::string("PK\x03\x04 add-on \0 bytes", 20));
  EXPECT_EQ(request->downloadedBytes(), 20u);
  EXPECT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_EQ(client().inFlight(), 0u);

  // Taking the body moves it out of the request, so the checks that read it have to come first.
  const std::vector<uint8_t> taken = request->TakeBody();
  EXPECT_EQ(taken.size(), 20u);
  EXPECT_TRUE(request->body().empty());
}

TEST_F(WebReplyTest, StatusFrom400OnIsAnErrorWithTheStatusLineAndTheBodyStaysReadable) {
  http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such mod", "text/plain");
  });
  http().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("oops", "text/plain");
  });
  // 399 is the last code that is not an error, so this route pins the boundary from below.
  http().Get("/odd", [](const httplib::Request&, httplib::Response& res) {
    res.status = 399;
    res.set_content("fine", "text/plain");
  });
  StartServer();
  struct Case {
    std::string path;
    long code;
    std::optional<std::string> error;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/missing", 404, "HTTP/1.1 404 Not Found", "no such mod"},
      {"/broken", 500, "HTTP/1.1 500 Internal Server Error", "oops"},
      {"/odd", 399, std::nullopt, "fine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto request = Fetch(server.url(c.path));
    ASSERT_TRUE(FinishesInTime(*request));
    EXPECT_EQ(request->responseCode(), c.code);
    EXPECT_EQ(request->error(), c.error);
    // Unlike a transfer that was cut off, an error status came with a complete body, so its text
    // stays available to explain the error.
    EXPECT_EQ(request->text(), c.body);
  }
}

TEST_F(WebReplyTest, TheStatusLineIsReportedAsTheServerSentIt) {
  // Sent raw to control the reason phrase. The error must repeat this text, not look up a standard
  // phrase for the code.
  RawReplyServer raw("HTTP/1.1 451 Blocked By The Pack\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
  auto request = Fetch(raw.url("/"));
  ASSERT_TRUE(FinishesInTime(*request));
  EXPECT_EQ(request->error(), "HTTP/1.1 451 Blocked By The Pack");
  EXPECT_EQ(BodyText(*request), "nope");
}

TEST_F(WebReplyTest, HeadersPastTheirLimitAreSaidSoAndAreNoFailureToTryAgain) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n";
  struct Case {
    std::string name;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"many header lines", head + [] {
         std::string lines;
         // Adds lines until they alone pass 65536 bytes: 632 lines of 102 to 104 bytes make 65618.
         // No single line is long, so only the sum can break the limit.
         for (int i = 0; lines.size() <= 64 * 1024; ++i) lines += "X-Fill-" + std::to_string(i) + ": " + std::string(90, 'a') + "\r\n";
         return lines;
       }() + "\r\nok"},
      // Past libcurl's own limit for a single line, which it reports as out of memory.
      {"one huge header line", head + "X-Big: " + std::string(200 * 1024, 'a') + "\r\n\r\nok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawReplyServer raw(c.reply);
    auto request = Fetch(raw.url("/mod"));
    ASSERT_TRUE(FinishesInTime(*request));
    EXPECT_EQ(request->error(), "the reply's headers are larger than 64 KiB");
    // The server would send the same headers again, so another try is pointless. The second case
    // needs this most, as the library's own report of it would read like a shortage of memory.
    EXPECT_FALSE(request->transient());
    EXPECT_TRUE(request->body().empty());
  }
  // One line of 61440 bytes stays below 65536 together with the rest of the head, so a long line
  // is accepted as long as the total fits.
  RawReplyServer within(head + "X-Fill: " + std::string(60 * 1024, 'a') + "\r\n\r\nok");
  auto request = Fetch(within.url("/mod"));
  ASSERT_TRUE(FinishesInTime(*request));
  EXPECT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(BodyText(*request), "ok");
}

TEST_F(WebReplyTest, AClosedPortIsAReadableConnectError) {
  const int port = ClosedLoopbackPort();
  auto request = Fetch("http://127.0.0.1:" + std::to_string(port) + "/mod");
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_TRUE(request->error().has_value());
  EXPECT_TRUE(request->error()->starts_with("Failed to connect to 127.0.0.1 port " + std::to_string(port)))
      << *request->error();
  // No status line ever arrived, so the code stays 0.
  EXPECT_EQ(request->responseCode(), 0);
  EXPECT_TRUE(request->body().empty());
  // Progress reads 1 for any finished request, also a failed one, so it must not be taken as a
  // sign of success.
  EXPECT_EQ(request->downloadProgress(), 1.0f);
}

TEST_F(WebReplyTest, AReplyCutOffMidBodyIsAnErrorNeverAShortSuccess) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
  struct Case {
    std::string name;
    std::string reply;
  };
  // Chunk sizes are hexadecimal: "64" announces 100 bytes and only 10 follow, while "a" announces
  // exactly the 10 that are sent. In that third case all the data has arrived, and only the
  // missing zero-sized chunk tells that the reply was not finished.
  const std::vector<Case> cases = {
      {"fewer bytes than Content-Length", head + "Content-Length: 1000\r\n\r\n0123456789"},
      {"a chunk shorter than its size", head + "Transfer-Encoding: chunked\r\n\r\n64\r\n0123456789"},
      {"chunks without the closing chunk", head + "Transfer-Encoding: chunked\r\n\r\na\r\n0123456789\r\n"},
      {"a chunk size that is not hex", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n0123456789\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawReplyServer raw(c.reply);
    auto request = Fetch(raw.url("/mod"));
    ASSERT_TRUE(FinishesInTime(*request));
    ASSERT_TRUE(request->error().has_value());
    EXPECT_FALSE(request->error()->empty());
    EXPECT_TRUE(request->body().empty()) << "a partial body must not be handed out";
  }
}

TEST_F(WebReplyTest, OnlyHttpAndHttpsAreFetchedAlsoAlongRedirects) {
  http().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  http().Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
    // Nobody listens on this port, so a client that did try FTP would report a failed connect,
    // which the check for "not supported" would catch.
    res.set_redirect("ftp://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x");
  });
  StartServer();
  // Each scheme is tried through a redirect and directly. Checking only the address given to the
  // request would miss the redirects, which start from a plain http address.
  const std::vector<std::string> urls = {server.url("/to-file"), server.url("/to-ftp"), "file:///etc/passwd",
                                         "ftp://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x"};
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    auto request = Fetch(url);
    ASSERT_TRUE(FinishesInTime(*request));
    ASSERT_TRUE(request->error().has_value());
    EXPECT_NE(request->error()->find("not supported"), std::string::npos) << *request->error();
    EXPECT_TRUE(request->body().empty());
  }
}

TEST_F(WebReplyTest, AnAddressOrARedirectTargetOutsideTheAddressRuleIsRefusedWithItsReason) {
  http().Get("/arrived", [](const httplib::Request&, httplib::Response& res) { res.set_content("arrived", "text/plain"); });
  http().Get("/to-backslash", [this](const httplib::Request&, httplib::Response& res) {
    // libcurl connects to the host after the "@", a browser to the one before it.
    res.set_redirect(server.url("") + "\\@" + server.url("/arrived").substr(7));
  });
  // 0.0.0.0 connects to this computer on Linux, whatever address the request was made with.
  http().Get("/to-unspecified", [this](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://0.0.0.0:" + std::to_string(server.port()) + "/arrived");
  });
  StartServer();
  // The first two addresses are acceptable themselves and fail only at the redirect, so their
  // errors quote the redirect's target. The other three are refused for the address given to the
  // request.
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {server.url("/to-backslash"), "refused to follow a redirect to \"" + server.url("") + "\\@"},
      {server.url("/to-unspecified"), "refused to follow a redirect to \"http://0.0.0.0:" +
                                          std::to_string(server.port()) +
                                          "/arrived\": a redirect may not lead to an unspecified address"},
      {server.url("/arrived") + " x", "refused to fetch \"" + server.url("/arrived") + " x\": the address contains a space"},
      {"127.0.0.1:" + std::to_string(server.port()) + "/arrived", "the address has no http:// or https:// scheme"},
      {"http://[::1", "refused to fetch \"http://[::1\": the IPv6 address in brackets is malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = Fetch(c.url);
    ASSERT_TRUE(FinishesInTime(*request));
    ASSERT_TRUE(request->error().has_value());
    // Searched for, not compared whole, because some entries hold just the start or the middle of
    // the message.
    EXPECT_NE(request->error()->find(c.error), std::string::npos) << *request->error();
    EXPECT_TRUE(request->body().empty());
  }
  // The scheme is matched in any case, so the address rule must not refuse capital letters.
  auto upper = Fetch("HTTP://" + server.url("/arrived").substr(7));
  ASSERT_TRUE(FinishesInTime(*upper));
  EXPECT_EQ(upper->text(), "arrived");
}

TEST_F(WebReplyTest, RedirectsAreFollowedUpTo32) {
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  http().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The route's pattern admits only digits, so stoi always has a number to read here.
    const int n = std::stoi(req.matches[1]);
    if (n == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(n - 1));
    }
  });
  StartServer();

  // From /hop/32 down to /hop/0 takes exactly 32 redirects, the most that are followed; /hop/33
  // needs one more.
  auto within = Fetch(server.url("/hop/32"));
  ASSERT_TRUE(FinishesInTime(*within));
  EXPECT_FALSE(within->error().has_value()) << *within->error();
  EXPECT_EQ(within->text(), "arrived");
  // The code belongs to the last reply, not to one of the redirects before it.
  EXPECT_EQ(within->responseCode(), 200);

  auto beyond = Fetch(server.url("/hop/33"));
  ASSERT_TRUE(FinishesInTime(*beyond));
  ASSERT_TRUE(beyond->error().has_value());
  EXPECT_NE(beyond->error()->find("32"), std::string::npos) << *beyond->error();
}

TEST_F(WebReplyTest, TextIsDecodedByTheReplysCharset) {
  http().Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
    // The literal is split because a hex escape takes in every hex digit after it: without the
    // break, "\xFC" would swallow the "be" of "ber", and "\xDF" the final "e".
    res.set_content("Caf\xE9 \xFC" "ber Gr\xF6\xDF" "e", "text/plain; charset=ISO-8859-1");
  });
  http().Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("Caf\xC3\xA9", "text/plain");
  });
  StartServer();

  auto latin1 = Fetch(server.url("/latin1"));
  ASSERT_TRUE(FinishesInTime(*latin1));
  EXPECT_EQ(latin1->contentType(), "text/plain; charset=ISO-8859-1");
  EXPECT_EQ(latin1->text(), "Caf\xC3\xA9 \xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e");
  // As sent, each of the four accented letters is one byte, 15 in all. The decoded text has 19, so
  // it is kept apart from the body.
  EXPECT_EQ(latin1->body().size(), 15u) << "the body keeps the bytes as sent";

  auto utf8 = Fetch(server.url("/utf8"));
  ASSERT_TRUE(FinishesInTime(*utf8));
  // This reply names no charset, and its bytes are taken as UTF-8.
  EXPECT_EQ(utf8->text(), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace kribble
