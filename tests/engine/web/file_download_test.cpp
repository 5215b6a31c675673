// DownloadFile: a body streamed to a part beside its target and committed on the disk lane; each
// outcome with what it leaves on disk, and a part left whole taken without its body.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/storage/partial_download.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/file_download.hpp"
#include "tests/engine/web/web_fixture.hpp"
#include "tests/support/file_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_bodies.hpp"

namespace kribble::testing {
namespace {

// Runs DownloadFile in a routine on a component and checks its outcome, its error and the exact
// set of files left in the directory. Download hands the options to Keep, then runs frames until
// Keep has stored a result, so a test reads like a plain blocking call. One test walks a table of
// outcomes with and without flushing; the other plants a finished part with its record and checks
// which 416 replies let it be committed.
class Holder final : public ComponentOf<Holder> {
 public:
  static constexpr const char* kTypeName = "Holder";
};

// The options are taken by value because the routine outlives the call that starts it, and a
// reference could dangle once it is suspended. The engine and `out` are not copied, so both must
// live until the result is written.
Routine Keep(Engine& engine, FileDownloadOptions options, std::optional<FileDownload>* out) {
  *out = co_await DownloadFile(engine, std::move(options));
}

class FileDownloadTest : public WebTest {
 protected:
  // A routine is started on a component, so one has to exist before the first Download.
  void SetUp() override {
    engine.Build([this](Engine& e) { holder = &e.CreateObject("Holder").AddComponent<Holder>(); });
  }
  FileDownload Download(FileDownloadOptions options) {
    std::optional<FileDownload> got;
    holder->StartRoutine(Keep(engine.engine(), std::move(options), &got));
    EXPECT_TRUE(engine.RunUntil([&] { return got.has_value(); }));
    // Reached without a result only when the frames ran out. The null request then trips the
    // caller's check for it before anything is read through it.
    return got.value_or(FileDownload{FileDownload::Outcome::NotStored, "<not done>", nullptr});
  }
  // Nothing but the target (when stored) is left in the directory.
  void ExpectOnly(const std::string& dir, const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) found.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names found are sorted, and a caller must
    // pass its list sorted too.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }

  Holder* holder = nullptr;
  TempDir dir;
  const std::string target = dir / "pack.bin";
  FileServer files;
};

TEST_F(FileDownloadTest, EachOutcomeLeavesTheTargetWholeOrUntouched) {
  const std::string body = PatternText(200 * 1024, 'f');
  using Outcome = FileDownload::Outcome;
  struct Case {
    const char* name;
    std::string served;
    std::optional<FileServer::Reply> reply;
    std::optional<std::string> sha256;
    bool refuseEmpty;
    std::string into;  // the target's directory, relative to the test's
    Outcome outcome;
    std::string error;  // what the error starts with
  };
  // The damaged case asks for the digest of the body plus one byte: well formed, yet never that of
  // what is served.
  const std::vector<Case> cases = {
      {"stored", body, std::nullopt, Sha256Of(body), false, "", Outcome::Stored, ""},
      {"an HTTP error", body, FileServer::Reply{.status = 404}, std::nullopt, false, "", Outcome::TransferFailed,
       "HTTP/1.1 404"},
      {"a digest that differs", body, std::nullopt, Sha256Of(body + "x"), false, "", Outcome::Damaged, ""},
      {"an empty body where one is refused", "", std::nullopt, std::nullopt, true, "", Outcome::TransferFailed,
       "the reply is empty"},
      {"an empty body where one may be", "", std::nullopt, std::nullopt, false, "", Outcome::Stored, ""},
      {"a directory that is not there", body, std::nullopt, std::nullopt, false, "absent/", Outcome::NotStored,
       "cannot write "},
  };
  // A cache's commit, without the flushes, leaves the same.
  for (const bool flushed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flushed ? "" : ", not flushed"));
      // A stored case leaves its file behind, and the next case that expects an empty directory
      // would fail on it.
      std::filesystem::remove(target);
      files.SetFile(c.served, "\"v1\"");
      if (c.reply) files.Queue(*c.reply);
      // "absent/" leads into a subdirectory that is never created. The other cases write to the
      // target itself, which is why a stored body is read back from there.
      const std::string into = dir.path() + "/" + c.into + "pack.bin";
      FileDownload got = Download(
          {.url = files.url(), .target = into, .sha256 = c.sha256, .refuseEmpty = c.refuseEmpty, .flushed = flushed});
      EXPECT_EQ(got.outcome, c.outcome);
      EXPECT_TRUE(got.error.starts_with(c.error)) << got.error;
      ASSERT_NE(got.request, nullptr);
      if (c.outcome == Outcome::Stored) {
        auto stored = Storage::ReadAll(target);
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(std::string(stored->begin(), stored->end()), c.served);
        ExpectOnly(dir.path(), {"pack.bin"});
      } else {
        // A failed download must take its part and record with it. For the absent directory this
        // also shows that it was not created on the way.
        ExpectOnly(dir.path(), {});
      }
    }
  }
}

// The part already holds all 153600 bytes, so the request asks for offset 153600, one past the
// last byte, and the server can only answer 416. The total it names equals the part's length,
// which proves the part whole.
TEST_F(FileDownloadTest, APartLeftWholeIsCommittedAfterA416WithItsOwnLength) {
  const std::string body = PatternText(150 * 1024, 'w');
  files.SetFile(body, "\"v1\"");
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(target), body));
  ASSERT_TRUE(partial_download::WriteInfo(target, {files.url(), body.size(), "\"v1\"", ""}));
  FileDownload got = Download({.url = files.url(), .target = target, .resumable = true});
  EXPECT_EQ(got.outcome, FileDownload::Outcome::Stored) << got.error;
  ASSERT_EQ(files.seen().size(), 1u);
  EXPECT_EQ(files.seen()[0].range, "bytes=" + std::to_string(body.size()) + "-");
  // No body byte was sent, so the stored file can only come from the planted part.
  EXPECT_EQ(files.bytesSent(), 0u);
  auto stored = Storage::ReadAll(target);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(std::string(stored->begin(), stored->end()), body);
  ExpectOnly(dir.path(), {"pack.bin"});

  // A 416 naming another total is not taken for a whole part: that try is transient and keeps nothing.
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(target), body + "more"));
  // Part and record agree on 153604 bytes, so nothing on disk looks wrong; only the server's total
  // of 153600 contradicts them.
  ASSERT_TRUE(partial_download::WriteInfo(target, {files.url(), body.size() + 4, "\"v1\"", ""}));
  files.Queue({.refuseRange = true});
  FileDownload refused = Download({.url = files.url(), .target = target, .resumable = true});
  EXPECT_EQ(refused.outcome, FileDownload::Outcome::TransferFailed);
  ASSERT_NE(refused.request, nullptr);
  EXPECT_TRUE(refused.request->transient());
  // The file still here was stored by the first half of the test. The refused try removed its part
  // and record without touching it.
  ExpectOnly(dir.path(), {"pack.bin"});
}

}  // namespace
}  // namespace kribble::testing
