// Form bodies and text decoding: the encodings on their own, and a form POST as a server receives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/web/form_encoding.hpp"
#include "engine/web/text_decoding.hpp"
#include "tests/engine/web/web_fixture.hpp"

namespace kribble {
namespace {

// Checks the form encoder and the text decoder on tables of bytes, then posts to a loopback server
// and compares what arrived. In the posting tests the handler copies the request into locals of
// the test, which are read only once the request is done, and the routes are set before the server
// starts. The expected bytes are written as hex escapes, so the results do not depend on this
// source's encoding.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(FormEncoding, KeepsUnreservedBytesAndEscapesTheRest) {
  struct Case {
    std::string in;
    std::string out;
  };
  // These are the rules of HTML forms, not of general URL escaping: a space becomes "+", "*" stays
  // and "~" is escaped. A literal "+" has to become %2B or it would be read back as a space. Other
  // characters are escaped byte by byte, so ü gives two escapes and € three.
  const std::vector<Case> cases = {
      {"cat_id", "cat_id"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"two words", "two+words"},
      {"a&b=c+d%e", "a%26b%3Dc%2Bd%25e"},
      {"~/?#", "%7E%2F%3F%23"},
      {"\xC3\xBC\xE2\x82\xAC", "%C3%BC%E2%82%AC"},  // ü € as UTF-8 bytes
      {std::string("nul\0", 4), "nul%00"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeFormComponent(c.in), c.out) << c.in;
  EXPECT_EQ(EncodeForm({{"cat_id", "7"}, {"q", "a b"}, {"empty", ""}}), "cat_id=7&q=a+b&empty=");
  EXPECT_EQ(EncodeForm({}), "");
}

TEST(TextDecoding, FindsTheCharsetParameter) {
  struct Case {
    std::string contentType;
    std::string charset;
  };
  // The parameter's name is matched in any case, other parameters before it are skipped, and
  // quotes and surrounding spaces are dropped. The value comes back in lower case, so "ISO-8859-1"
  // gives "iso-8859-1".
  const std::vector<Case> cases = {
      {"text/plain; charset=ISO-8859-1", "iso-8859-1"},
      {"text/html;charset=\"UTF-8\"", "utf-8"},
      {"text/plain; format=flowed; CharSet = windows-1252 ", "windows-1252"},
      {"application/json", ""},
      {"text/plain; charset=", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetOfContentType(c.contentType), c.charset) << c.contentType;
}

TEST(TextDecoding, ConvertsNamedCharsetsToUtf8) {
  struct Case {
    std::string charset;
    std::string bytes;
    std::string text;
  };
  // EF BF BD is the replacement character U+FFFD in UTF-8. UTF-16 samples pass their length
  // because they contain zero bytes: of the three bytes in the cut-off one, the first two give "h"
  // and the lone third is replaced.
  const std::vector<Case> cases = {
      {"iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"windows-1252", "\x80 5", "\xE2\x82\xAC 5"},
      {"utf-16le", std::string("h\0i\0", 4), "hi"},
      {"", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      // Not a charset this system knows: the bytes are taken as UTF-8.
      {"x-unknown-charset", "caf\xC3\xA9", "caf\xC3\xA9"},
      // A byte with no meaning in the charset is replaced, the rest still decodes.
      {"us-ascii", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      // A sequence cut off at the end.
      {"utf-16le", std::string("h\0i", 3), "h\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeToUtf8(Bytes(c.bytes), c.charset), c.text) << c.charset;
  }
  // Each E9 byte becomes two bytes in UTF-8, so 100000 bytes in give 200000 out. An output buffer
  // sized by the input would be too short.
  const std::string large(100000, '\xE9');
  EXPECT_EQ(DecodeToUtf8(Bytes(large), "iso-8859-1").size(), 2 * large.size());
}

// Inside namespace kribble, `testing` means kribble::testing and hides GoogleTest's namespace of
// the same name.
class FormPostTest : public testing::WebTest {};

TEST_F(FormPostTest, TheServerReceivesTheFieldsAsAnUrlEncodedForm) {
  std::string contentType;
  std::string rawBody;
  std::string method;
  httplib::Params params;
  http().Post("/catalogue", [&](const httplib::Request& req, httplib::Response& res) {
    method = req.method;
    contentType = req.get_header_value("Content-Type");
    rawBody = req.body;
    params = req.params;
    res.set_content("ok", "text/plain");
  });
  StartServer();

  auto request = WebRequest::PostForm(client(), server.url("/catalogue"),
                                      {{"cat_id", "12"}, {"name", "F\xC3\xBCr alle & jeden=1"}, {"empty", ""}});
  EXPECT_EQ(request->method(), WebRequest::Method::Post);
  request->Send();
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(request->text(), "ok");

  EXPECT_EQ(method, "POST");
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
  // The "&" and "=" inside the value are escaped as %26 and %3D; sent bare, they would split it
  // into further fields.
  EXPECT_EQ(rawBody, "cat_id=12&name=F%C3%BCr+alle+%26+jeden%3D1&empty=");
  const std::multimap<std::string, std::string> expected = {
      {"cat_id", "12"}, {"name", "F\xC3\xBCr alle & jeden=1"}, {"empty", ""}};
  // Copied into an ordered multimap, so the comparison depends neither on the order of the fields
  // nor on the container the server library uses.
  const std::multimap<std::string, std::string> received(params.begin(), params.end());
  EXPECT_EQ(received, expected);
}

TEST_F(FormPostTest, ARawBodyIsPostedWithItsContentTypeAndAnInjectedHeaderIsRefused) {
  std::string contentType;
  std::string rawBody;
  http().Post("/notify", [&](const httplib::Request& req, httplib::Response& res) {
    contentType = req.get_header_value("Content-Type");
    rawBody = req.body;
    res.set_content("{}", "application/json");
  });
  StartServer();

  const std::string json = "{\"contents\":{\"en\":\"hi\"},\"include_player_ids\":[\"a b\"]}";
  auto request = WebRequest::PostBody(client(), server.url("/notify"), "application/json", json);
  request->Send();
  ASSERT_TRUE(FinishesInTime(*request));
  ASSERT_FALSE(request->error().has_value()) << *request->error();
  EXPECT_EQ(contentType, "application/json");
  EXPECT_EQ(rawBody, json);

  // The line break would end the Content-Type line and turn the rest into a header of its own. The
  // request reports this through its ordinary error, so the caller needs no second way to handle
  // it.
  auto sneaky = WebRequest::PostBody(client(), server.url("/notify"), "text/plain\r\nX-Injected: 1", "x");
  sneaky->Send();
  ASSERT_TRUE(FinishesInTime(*sneaky));
  EXPECT_EQ(sneaky->error(), "the content type must be a single header line");
}

}  // namespace
}  // namespace kribble
