// Body limits, and bodies streamed to a partial file beside their target: resumed from what an
// earlier try left when the server still has the same version, started again when it has not.
#include <sys/stat.h>

#include <filesystem>

#include "engine/storage/partial_download.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/engine/web/raw_reply_server.hpp"
#include "tests/engine/web/web_fixture.hpp"
#include "tests/support/file_server.hpp"
#include "tests/support/test_bodies.hpp"

namespace kribble::testing {
namespace {

// Sends web requests with a byte limit or a body file to loopback servers and checks both the
// result they report and what they leave on disk. Most resume tests queue one reply that cuts the
// transfer, let a first request leave its part, then send a second one and read from the server's
// record which range it asked for. All tries in a test share one target path, so what an earlier
// request left there decides how the next one starts. A queued reply serves a single request, so
// it has to be queued before the request it is meant for.
std::string ReadText(const std::string& path) {
  auto bytes = Storage::ReadAll(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
}

// A missing file and an empty one both give 0, so this cannot show that a file exists. The callers
// compare it with cut points of at least 1.
uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

class BodyFileTest : public WebTest {
 protected:
  // The setters come before Send because the request starts there. The 1 GiB limit is far above
  // the bodies fetched through here, so it never decides an outcome, and the digest is switched on
  // because ExpectWhole compares it.
  std::shared_ptr<WebRequest> FetchToFile(const std::string& url, bool resumable = true) {
    auto request = WebRequest::Get(client(), url);
    request->SetBodyLimit(uint64_t{1} << 30);
    request->SetBodyFile(target, /*sha256=*/true, resumable);
    request->Send();
    return request;
  }
  // A finished request's body file holds exactly `expected`, hashed right, and the target is untouched.
  void ExpectWhole(const WebRequest& request, const std::string& expected) {
    // A fatal assertion leaves only this helper, so the calling test goes on. It still keeps the
    // checks below from running on a failed request.
    ASSERT_FALSE(request.error()) << *request.error();
    EXPECT_EQ(request.bodyFile(), partial_download::DataPath(target));
    EXPECT_EQ(ReadText(request.bodyFile()), expected);
    // After a resumed transfer the digest must also cover the bytes kept from the earlier try, not
    // just those that arrived in this one.
    EXPECT_EQ(request.sha256(), Sha256Of(expected));
    EXPECT_FALSE(Storage::Exists(target));
  }

  TempDir dir;
  // Initialised from dir, so it must stay declared after it.
  const std::string target = dir / "pack.mcaddon";
  FileServer files;
};

// The body is 307200 bytes against a limit of 102400. A reply with a declared length and one that
// never ends are each tried in memory and to a file, since the limit must hold on all four paths.
TEST_F(BodyFileTest, ABodyPastItsLimitEndsTheRequestWithAReadableErrorAndKeepsNothing) {
  files.SetFile(PatternText(300 * 1024, 'a'), "\"v1\"");
  struct Case {
    const char* name;
    bool endless;
    bool toFile;
  };
  for (const Case& c : {Case{"declared length, memory", false, false}, Case{"endless, memory", true, false},
                        Case{"declared length, file", false, true}, Case{"endless, file", true, true}}) {
    if (c.endless) files.Queue({.endless = true});
    auto request = WebRequest::Get(client(), files.url());
    request->SetBodyLimit(100 * 1024);
    if (c.toFile) request->SetBodyFile(target, false, true);
    request->Send();
    ASSERT_TRUE(FinishesInTime(*request)) << c.name;
    ASSERT_TRUE(request->error()) << c.name;
    EXPECT_EQ(*request->error(), "the reply is larger than its limit of 102400 bytes") << c.name;
    // Asking again would bring the same oversized reply, so a caller that retries on transient
    // errors must not do it here.
    EXPECT_FALSE(request->transient()) << c.name;
    EXPECT_TRUE(request->body().empty()) << c.name;
    EXPECT_TRUE(dir.Entries().empty()) << c.name << ": " << (dir.Entries().empty() ? "" : dir.Entries()[0]);
  }
  // Within its limit the same reply passes.
  auto request = Fetch(files.url());
  // This request sets no limit of its own, so the 307200 bytes only have to fit under the one a
  // request starts with.
  ASSERT_TRUE(FinishesInTime(*request));
  EXPECT_EQ(BodyText(*request), PatternText(300 * 1024, 'a'));
}

TEST_F(BodyFileTest, AWholeBodyGoesToThePartialFileHashedOnTheWay) {
  const std::string body = PatternText(700 * 1024, 'b');
  files.SetFile(body, "\"v1\"");
  auto request = FetchToFile(files.url());
  ASSERT_TRUE(FinishesInTime(*request));
  ExpectWhole(*request, body);
  EXPECT_TRUE(request->body().empty());
  EXPECT_EQ(request->downloadedBytes(), body.size());
  EXPECT_EQ(files.seen().at(0).range, "");
}

// The cuts fall after 1, 4096, 262144 and 524287 of 524288 bytes, so the smallest possible part
// and one lacking just its last byte are both resumed.
TEST_F(BodyFileTest, ACutTransferKeepsItsPartAndTheNextTryAsksOnlyForTheRest) {
  const std::string body = PatternText(512 * 1024, 'c');
  for (uint64_t cut : {uint64_t{1}, uint64_t{4096}, uint64_t{body.size() / 2}, uint64_t{body.size() - 1}}) {
    // The round before ended with a whole body at the data path, as nothing here commits it. Left
    // there, it would make this round's first request a continuation.
    partial_download::Remove(target);
    // The server's record grows over all rounds, so positions count from here: this round's first
    // request is at `before`, its second at `before + 1`.
    const size_t before = files.seen().size();
    files.SetFile(body, "\"v1\"");
    files.Queue({.cutAt = cut});
    auto first = FetchToFile(files.url());
    ASSERT_TRUE(FinishesInTime(*first)) << cut;
    ASSERT_TRUE(first->error()) << cut;
    EXPECT_TRUE(first->transient()) << cut << ": " << *first->error();
    EXPECT_EQ(SizeOf(partial_download::DataPath(target)), cut);
    // The record beside the part holds what the next try needs to show that it continues the same
    // body: validator, full length and address.
    auto info = partial_download::ReadInfo(target);
    ASSERT_TRUE(info) << cut;
    EXPECT_EQ(info->etag, "\"v1\"");
    EXPECT_EQ(info->length, body.size());
    EXPECT_EQ(info->address, files.url());

    auto second = FetchToFile(files.url());
    ASSERT_TRUE(FinishesInTime(*second)) << cut;
    ExpectWhole(*second, body);
    const auto seen = files.seen();
    ASSERT_EQ(seen.size(), before + 2);
    // Offsets start at 0, so the number of bytes kept is also the offset of the first missing one:
    // 4096 kept bytes ask for "bytes=4096-".
    EXPECT_EQ(seen[before + 1].range, "bytes=" + std::to_string(cut) + "-");
    // If-Range makes the server send the rest only while the ETag still matches, and the whole
    // body otherwise, so two versions are never joined.
    EXPECT_EQ(seen[before + 1].ifRange, "\"v1\"");
  }
}

// In both cases the second reply carries a whole body although a range was asked for. The 102400
// old bytes must then be dropped: appending would give 409600 bytes in the first case instead of
// 307200.
TEST_F(BodyFileTest, APartOfAnotherVersionOrAServerThatIgnoresRangesStartsAgainFromZero) {
  const std::string oldBody = PatternText(256 * 1024, 'd');
  const std::string newBody = PatternText(300 * 1024, 'D');
  struct Case {
    const char* name;
    bool changeFile;
    FileServer::Reply secondReply;
  };
  for (const Case& c : {Case{"new ETag", true, {}}, Case{"Range ignored", false, {.ignoreRange = true}}}) {
    partial_download::Remove(target);
    files.SetFile(oldBody, "\"old\"");
    files.Queue({.cutAt = 100 * 1024});
    auto first = FetchToFile(files.url());
    ASSERT_TRUE(FinishesInTime(*first)) << c.name;
    ASSERT_TRUE(first->error()) << c.name;
    const std::string expected = c.changeFile ? newBody : oldBody;
    if (c.changeFile) files.SetFile(newBody, "\"new\"");
    // The "new ETag" case queues a default reply, which serves the changed file normally.
    files.Queue(c.secondReply);
    auto second = FetchToFile(files.url());
    ASSERT_TRUE(FinishesInTime(*second)) << c.name;
    ExpectWhole(*second, expected);
    // The client still asked from 100 * 1024 = 102400 on, so it is the reply that makes it start
    // again, not a part given up beforehand.
    EXPECT_EQ(files.seen().back().range, "bytes=102400-") << c.name;
  }
}

TEST_F(BodyFileTest, A416OrAPartThatDoesNotFitIsTransientAndLeavesNothingToContinue) {
  const std::string body = PatternText(128 * 1024, 'e');
  files.SetFile(body, "\"v1\"");
  // Leaves a part of 1000 bytes, so that the next request has a range for the server to refuse.
  files.Queue({.cutAt = 1000});
  auto first = FetchToFile(files.url());
  ASSERT_TRUE(FinishesInTime(*first));
  files.Queue({.refuseRange = true});
  auto refused = FetchToFile(files.url());
  ASSERT_TRUE(FinishesInTime(*refused));
  ASSERT_TRUE(refused->error());
  EXPECT_TRUE(refused->transient());
  EXPECT_EQ(refused->retryAfter(), 0.0);
  // If the part stayed, each later try would send the range that was just refused and never get
  // past it.
  EXPECT_FALSE(std::filesystem::exists(partial_download::DataPath(target)));
  auto fresh = FetchToFile(files.url());
  ASSERT_TRUE(FinishesInTime(*fresh));
  ExpectWhole(*fresh, body);
  EXPECT_EQ(files.seen().back().range, "");

  // A part at the wrong offset, or of another length, is not appended.
  for (const char* contentRange : {"bytes 10-99/100", "bytes 5-199/200"}) {
    // Five bytes are in place and the record says 100 in all, so the rest must start at offset 5.
    // The first reply starts at 10 and would leave a gap; the second starts at 5 but belongs to a
    // body of 200.
    ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(target), std::string(5, 'x')));
    ASSERT_TRUE(partial_download::WriteInfo(target, {"ADDRESS", 100, "\"v1\"", ""}));
    // The ETag equals the recorded one, so only Content-Range can give the misfit away.
    RawReplyServer raw(std::string("HTTP/1.1 206 Partial Content\r\nContent-Range: ") + contentRange +
                       "\r\nContent-Length: 90\r\nETag: \"v1\"\r\n\r\n" + std::string(90, 'y'));
    // The server's port is known only once it is constructed, so the record with its real address
    // can be written no earlier than this.
    ASSERT_TRUE(partial_download::WriteInfo(target, {raw.url("/f"), 100, "\"v1\"", ""}));
    auto misfit = FetchToFile(raw.url("/f"));
    ASSERT_TRUE(FinishesInTime(*misfit)) << contentRange;
    ASSERT_TRUE(misfit->error()) << contentRange;
    EXPECT_TRUE(misfit->transient()) << contentRange;
    EXPECT_FALSE(std::filesystem::exists(partial_download::DataPath(target))) << contentRange;
    EXPECT_FALSE(std::filesystem::exists(partial_download::InfoPath(target))) << contentRange;
  }
}

// A part is worth keeping only if a later request can ask for the rest of the same version. That
// takes an ETag or a Last-Modified date, and a caller that wants to resume.
TEST_F(BodyFileTest, WithoutAValidatorOrWhenNotResumableNothingIsKeptAfterACut) {
  const std::string body = PatternText(64 * 1024, 'f');
  struct Case {
    const char* name;
    std::string etag;
    std::string lastModified;
    bool resumable;
    bool kept;
  };
  for (const Case& c : {Case{"no validator", "", "", true, false},
                        Case{"Last-Modified only", "", "Wed, 21 Oct 2026 07:28:00 GMT", true, true},
                        Case{"not resumable", "\"v1\"", "", false, false}}) {
    partial_download::Remove(target);
    files.SetFile(body, c.etag, c.lastModified);
    files.Queue({.cutAt = 2000});
    auto first = FetchToFile(files.url(), c.resumable);
    ASSERT_TRUE(FinishesInTime(*first)) << c.name;
    ASSERT_TRUE(first->error()) << c.name;
    // The same flag decides this check and the range expected of the second request: a kept part
    // of 2000 bytes must lead to "bytes=2000-".
    EXPECT_EQ(std::filesystem::exists(partial_download::DataPath(target)), c.kept) << c.name;
    auto second = FetchToFile(files.url(), c.resumable);
    ASSERT_TRUE(FinishesInTime(*second)) << c.name;
    ExpectWhole(*second, body);
    EXPECT_EQ(files.seen().back().range, c.kept ? "bytes=2000-" : "") << c.name;
    if (c.kept) {
      // With no ETag to send, the Last-Modified date takes its place as the If-Range value, in the
      // server's own spelling.
      EXPECT_EQ(files.seen().back().ifRange, c.lastModified);
    }
  }
}

TEST_F(BodyFileTest, ProgressCountsTheBytesAlreadyThere) {
  const std::string body = PatternText(400 * 1024, 'g');
  files.SetFile(body, "\"v1\"");
  files.Queue({.cutAt = 300 * 1024});
  auto first = FetchToFile(files.url());
  ASSERT_TRUE(FinishesInTime(*first));
  // The rest comes, then stalls before the end; meanwhile the progress counts the kept part too.
  files.Queue({.cutAt = 350 * 1024, .stallSeconds = 2});
  auto second = FetchToFile(files.url());
  // Also stops when the request ends early, so a failure shows in the next checks at once instead
  // of after ten seconds.
  ASSERT_TRUE(engine.RunUntil([&] { return second->downloadedBytes() >= 350 * 1024 || second->isDone(); }, 10));
  EXPECT_FALSE(second->isDone());
  EXPECT_EQ(second->downloadedBytes(), 350u * 1024);
  // 300 KiB were kept and 50 KiB are new, which makes 350 of 400, or 0.875. Counting the new bytes
  // alone would give 0.125.
  EXPECT_FLOAT_EQ(second->downloadProgress(), 350.0f / 400.0f);
}

TEST_F(BodyFileTest, AStalledTransferCountsAsCut) {
  const std::string body = PatternText(64 * 1024, 'h');
  files.SetFile(body, "\"v1\"");
  files.Queue({.cutAt = 10000, .stallSeconds = 3});
  // Built by hand because FetchToFile sends at once, which leaves no place to set the stall
  // time-out first.
  auto request = WebRequest::Get(client(), files.url());
  request->SetBodyFile(target, true, true);
  // One second is shorter than the server's pause of three, so the client gives up before the
  // server does.
  request->SetStallTimeout(1);
  request->Send();
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_TRUE(request->error());
  EXPECT_TRUE(request->transient()) << *request->error();
  EXPECT_EQ(SizeOf(partial_download::DataPath(target)), 10000u);
}

TEST_F(BodyFileTest, TransientStatusesAreToldFromLastingOnesAndRetryAfterIsRead) {
  files.SetFile("x", "\"v1\"");
  struct Case {
    int status;
    bool transient;
  };
  for (const Case& c : {Case{408, true}, Case{429, true}, Case{500, true}, Case{502, true}, Case{503, true},
                        Case{504, true}, Case{400, false}, Case{403, false}, Case{404, false}, Case{501, false}}) {
    // Each status carries the same Retry-After, so it must be read for lasting errors as well as
    // transient ones. Among the 5xx codes tried, 501 is the one counted as lasting.
    files.Queue({.status = c.status, .retryAfter = "7"});
    auto request = FetchToFile(files.url());
    ASSERT_TRUE(FinishesInTime(*request)) << c.status;
    ASSERT_TRUE(request->error()) << c.status;
    EXPECT_EQ(*request->error(), "HTTP/1.1 " + std::to_string(c.status) + " Chosen");
    EXPECT_EQ(request->transient(), c.transient) << c.status;
    EXPECT_EQ(request->retryAfter(), 7.0) << c.status;
    EXPECT_FALSE(request->storageFailed());
  }
  // With nobody listening there is no status to judge by, and a failed connect still counts as
  // worth another try.
  auto refused = FetchToFile("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/file");
  ASSERT_TRUE(FinishesInTime(*refused));
  EXPECT_TRUE(refused->transient()) << *refused->error();
}

TEST_F(BodyFileTest, AFileSystemWithoutTheSpaceFailsBeforeTheTransfer) {
  // 10^15 + 1 bytes: a petabyte and a byte, more than any test machine has.
  RawReplyServer raw("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000001\r\nETag: \"v1\"\r\n\r\n" + std::string(1000, 'z'));
  auto request = WebRequest::Get(client(), raw.url("/huge"));
  // The largest 64-bit value, so that the body limit cannot refuse the reply before the check for
  // free space does.
  request->SetBodyLimit(~uint64_t{0});
  request->SetBodyFile(target, true, true);
  request->Send();
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_TRUE(request->error());
  // Megabytes of 10^6 bytes, rounded up: 1000000000000001 bytes are just over 1000000000 MB, so
  // 1000000001 are asked for.
  EXPECT_EQ(*request->error(), "Not enough free space: 1000000001 MB needed");
  EXPECT_FALSE(request->transient());
  EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(BodyFileTest, AFolderThatCannotHoldThePartIsAStorageFailure) {
  files.SetFile("body", "\"v1\"");
  auto request = WebRequest::Get(client(), files.url());
  request->SetBodyFile(dir / "missing/pack.mcaddon", false, true);
  request->Send();
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_TRUE(request->error());
  EXPECT_TRUE(request->storageFailed());
  EXPECT_FALSE(request->transient());
  // The message names the target, not the part beside it. The system's own reason follows the
  // colon and is left open.
  EXPECT_TRUE(request->error()->starts_with("cannot write " + dir / "missing/pack.mcaddon" + ": ")) << *request->error();
  // The server saw no request at all, so the part must be opened before anything is sent.
  EXPECT_TRUE(files.seen().empty());
}

}  // namespace
}  // namespace kribble::testing
