// Reading the catalogue: key matching, text taken as written, status coercions, and what makes a
// reply unreadable.
#include <gtest/gtest.h>

#include "promo/catalogue_reader.hpp"

namespace {

using FernHollowSdk::ReadCatalogue;

// Each field gets its own value, so a key mapped to the wrong field shows up. The "extra" object
// is an unknown key with nested content, which must be skipped without making the reply
// unreadable.
TEST(CatalogueReader, MapsEveryFieldOfAnEntryAndLeavesFlagsClear) {
  const std::string json = R"({"status":true,"message":"found","data":[{"id":"7","cat_id":"3","appname":"Zod Uvuzavo",
    "appstoreid":"com.z.u","appiconname":"icon","appiconurl":"http://h/i.jpg","appbannername":"wide",
    "appbannerurl":"http://h/b.jpg","appdownloads":"1M+","appbannervideourl":"v","appvideoname":"promo",
    "appvideourl":"http://h/v.mp4","appvideotype":"1","appdescription":"A game.","appstoreindex":"0",
    "device_type":"android","created_at":"2024","is_active":"1","cat_name":"games","extra":{"x":[1,2]}}]})";
  auto catalogue = ReadCatalogue(json);
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  EXPECT_TRUE(catalogue->status);
  EXPECT_EQ(catalogue->message, "found");
  ASSERT_EQ(catalogue->data.size(), 1u);
  const auto& e = *catalogue->data[0];
  EXPECT_EQ(e.id, "7");
  EXPECT_EQ(e.cat_id, "3");
  EXPECT_EQ(e.appname, "Zod Uvuzavo");
  EXPECT_EQ(e.appstoreid, "com.z.u");
  EXPECT_EQ(e.appiconname, "icon");
  EXPECT_EQ(e.appiconurl, "http://h/i.jpg");
  EXPECT_EQ(e.appbannername, "wide");
  EXPECT_EQ(e.appbannerurl, "http://h/b.jpg");
  EXPECT_EQ(e.appdownloads, "1M+");
  EXPECT_EQ(e.appbannervideourl, "v");
  EXPECT_EQ(e.appvideoname, "promo");
  EXPECT_EQ(e.appvideourl, "http://h/v.mp4");
  EXPECT_EQ(e.appvideotype, "1");
  EXPECT_EQ(e.appdescription, "A game.");
  EXPECT_EQ(e.appstoreindex, "0");
  EXPECT_EQ(e.device_type, "android");
  EXPECT_EQ(e.created_at, "2024");
  EXPECT_EQ(e.is_active, "1");
  EXPECT_EQ(e.cat_name, "games");
  // The flags are not part of the reply: they describe files on this device and are set later,
  // when the manager goes through the media.
  EXPECT_FALSE(e.isVideoDownloaded || e.isBannerDownloaded || e.isIconDownloaded);
}

TEST(CatalogueReader, ExactKeyWinsThenTheFirstKeyDifferingInCase) {
  // "DATA" and "APPVIDEOTYPE" have no exact twin and are still found. "APPNAME" beats "AppName" by
  // coming first, while "appstoreid" is matched exactly and is not overwritten by the "AppStoreId"
  // behind it.
  auto catalogue = ReadCatalogue(R"({"DATA":[{"APPNAME":"first","AppName":"second","appstoreid":"exact",
    "AppStoreId":"other","APPVIDEOTYPE":"2"}]})");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  ASSERT_EQ(catalogue->data.size(), 1u);
  EXPECT_EQ(catalogue->data[0]->appname, "first");
  EXPECT_EQ(catalogue->data[0]->appstoreid, "exact");
  EXPECT_EQ(catalogue->data[0]->appvideotype, "2");
  EXPECT_FALSE(catalogue->data[0]->appiconname.has_value()) << "a missing key leaves the field absent";
}

TEST(CatalogueReader, NumbersAndBooleansForTextAreKeptAsWritten) {
  // Passing through a double would turn 1.50 into 1.5 and lose digits of the 30-digit id, so the
  // text has to come from the source characters. A null is different: it leaves the field absent
  // instead of giving the text "null".
  auto catalogue = ReadCatalogue(R"({"message":12,"data":[{"appvideotype":1,"appdownloads":1.50,
    "appstoreindex":-0.0e+10,"is_active":true,"device_type":false,"id":123456789012345678901234567890,
    "appname":null}]})");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  EXPECT_EQ(catalogue->message, "12");
  const auto& e = *catalogue->data[0];
  EXPECT_EQ(e.appvideotype, "1");
  EXPECT_EQ(e.appdownloads, "1.50");
  EXPECT_EQ(e.appstoreindex, "-0.0e+10");
  EXPECT_EQ(e.is_active, "true");
  EXPECT_EQ(e.device_type, "false");
  EXPECT_EQ(e.id, "123456789012345678901234567890");
  EXPECT_FALSE(e.appname.has_value());
}

TEST(CatalogueReader, NumbersBeyondADoubleAreKeptAsWrittenToo) {
  // A 1 with 400 zeros is far above the largest double, about 1.8e308, so converting it would
  // overflow.
  const std::string huge = "1" + std::string(400, '0');
  auto catalogue = ReadCatalogue(R"({"status":1e999,"message":-1.5E+400,"data":[{"appdownloads":)" + huge +
                                 R"(,"appname":"1e999","appvideotype":2}]})");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  // Only zero or not zero matters for a status, so 1e999 is true although no double can hold it.
  // By the same rule 0e999 below is false, since its digits are all zero whatever the exponent.
  EXPECT_TRUE(catalogue->status) << "not zero";
  EXPECT_EQ(catalogue->message, "-1.5E+400");
  EXPECT_EQ(catalogue->data[0]->appdownloads, huge);
  // This string is spelled like an oversized number, to show that the handling of such numbers
  // does not reach inside quotes.
  EXPECT_EQ(catalogue->data[0]->appname, "1e999") << "a string is left alone";
  EXPECT_EQ(catalogue->data[0]->appvideotype, "2");
  auto zero = ReadCatalogue(R"({"status":0e999})");
  ASSERT_TRUE(zero.ok()) << zero.error();
  EXPECT_FALSE(zero->status);
}

TEST(CatalogueReader, StatusCoercions) {
  // A number is false only when it is zero as written: 1e-400 would underflow to 0 in a double and
  // yet counts as true. The words true and false are taken in any case, and a missing status is
  // false.
  const std::pair<const char*, bool> accepted[] = {
      {R"({"status":true})", true},     {R"({"status":false})", false},  {R"({"status":1})", true},
      {R"({"status":0})", false},       {R"({"status":-2.5})", true},    {R"({"status":0.0})", false},
      {R"({"status":1e-400})", true},   {R"({"status":"TRUE"})", true},  {R"({"status":"False"})", false},
      {R"({"Status":"true"})", true},   {R"({"message":"no status"})", false},
  };
  for (const auto& [json, expected] : accepted) {
    auto catalogue = ReadCatalogue(json);
    ASSERT_TRUE(catalogue.ok()) << json << ": " << catalogue.error();
    EXPECT_EQ(catalogue->status, expected) << json;
  }
  // A status that is present must have a meaning. So null is refused here although leaving the key
  // out is accepted, and " true" fails because the text is not trimmed.
  const char* refused[] = {R"({"status":null})", R"({"status":""})", R"({"status":"yes"})", R"({"status":[]})",
                           R"({"status":{}})", R"({"status":" true"})"};
  for (const char* json : refused) {
    auto catalogue = ReadCatalogue(json);
    ASSERT_FALSE(catalogue.ok()) << json;
    // The message has to name the field, so that the log line tells which part of the reply was
    // wrong.
    EXPECT_NE(catalogue.error().find("status"), std::string::npos) << catalogue.error();
  }
}

TEST(CatalogueReader, BlankNullAndMissingDataAreAnEmptyCatalogue) {
  // Nothing but white space, a null root and null data all count as an empty catalogue rather than
  // an error. Data of any other type than an array is refused, as the unreadable cases below show.
  for (const char* json : {"", " \n\t\r ", "null", " null ", "{}", R"({"data":null})", R"({"data":[]})"}) {
    auto catalogue = ReadCatalogue(json);
    ASSERT_TRUE(catalogue.ok()) << "[" << json << "]: " << catalogue.error();
    EXPECT_TRUE(catalogue->data.empty()) << json;
    EXPECT_FALSE(catalogue->status) << json;
  }
}

TEST(CatalogueReader, RawControlCharactersInsideStringsAreAccepted) {
  // An ordinary literal, so the line break, carriage return, tab and 0x01 are real bytes inside
  // the JSON string. Strict JSON forbids them, but the manager unescapes a reply before it is
  // read, which turns a written \n into just such a byte.
  auto catalogue = ReadCatalogue("{\"data\":[{\"appdescription\":\"line\none\r\ttab\x01\"}]}");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  EXPECT_EQ(catalogue->data[0]->appdescription, "line\none\r\ttab\x01");
}

TEST(CatalogueReader, UnreadableReplies) {
  using namespace std::string_literals;
  // The text is a std::string because two cases contain a NUL. Their s suffix keeps the bytes
  // behind it; without it "null\0x" would shrink to "null", which is accepted as an empty
  // catalogue, and the case would fail.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"data":[]} x)", "text after the root value"},
      {"{\"data\":[]}\0{\"data\":[{}]}"s, "text after a NUL behind the root value"},
      {"null\0x"s, "text after a NUL behind a null root"},
      {R"({"message":01})", "a number with a leading zero"},
      {R"({"message":1.})", "a number without fraction digits"},
      {R"({"message":-})", "a lone minus"},
      {R"({"message":+1})", "a plus sign"},
      {R"({"message":1e+})", "an exponent without digits"},
      {R"({"status":.5})", "a number without integer digits"},
      {R"({"data":[]}{})", "a second root value"},
      {R"({"a":"x"y"})", "an escaped quote resolved by the unescape"},
      {R"({"data":[)", "cut short"},
      {R"({"data":[],})", "trailing comma"},
      {R"({"data":[]} // note)", "comment"},
      {R"({/* note */"data":[]})", "a block comment before a key"},
      {R"({"data":/* note */[]})", "a block comment before a value"},
      {R"({"data":[{"appname":"x"} /* note */]})", "a block comment after a value"},
      {"{\"data\":[] // note\n}", "a line comment inside the root"},
      {"{\"data\":[{\"appname\":\"x\", // note\n\"appdownloads\":\"1\"}]}", "a line comment after a comma"},
      {R"(/* note */{"data":[]})", "a comment before the root"},
      {R"({"data":[]}/* note */)", "a comment after the root"},
      {R"({'data':[]})", "single quotes"},
      {R"({"status":NaN})", "special float"},
      {R"([{"appname":"x"}])", "an array root"},
      {R"("text")", "a string root"},
      {R"({"data":{"appname":"x"}})", "data not an array"},
      {R"({"data":"x"})", "data a string"},
      {R"({"data":[1]})", "an entry that is a number"},
      {R"({"data":[null]})", "an entry that is null"},
      {R"({"data":[{"appname":["x"]}]})", "a text field holding an array"},
      {R"({"message":{"a":1}})", "message an object"},
  };
  for (const auto& [json, what] : cases) {
    auto catalogue = ReadCatalogue(json);
    // An expectation rather than an assertion, so one wrongly accepted text does not hide the
    // cases after it. The error is then asked for only if there is one.
    EXPECT_FALSE(catalogue.ok()) << what;
    if (!catalogue.ok()) {
      EXPECT_EQ(catalogue.error().find('\n'), std::string::npos) << "one log line: " << what;
    }
  }
}

TEST(CatalogueReader, DeepNestingIsRefusedWithoutACrash) {
  // Arrays and objects are tried separately, because each kind of nesting has to be stopped by the
  // limit.
  for (const char open : {'[', '{'}) {
    std::string json;
    // The 100000 levels are never closed, so the text is invalid in any case. What matters is that
    // the call returns an error instead of running out of stack.
    for (int i = 0; i < 100000; ++i) json += open == '[' ? "[" : "{\"a\":";
    auto catalogue = ReadCatalogue(json);
    ASSERT_FALSE(catalogue.ok());
  }
  // Nesting inside the limit is fine, even under an ignored key.
  std::string json = R"({"ignored":)";
  // Twenty arrays inside the root object make 21 levels. The ignored value still has to be read to
  // its end to find "data" behind it.
  for (int i = 0; i < 20; ++i) json += "[";
  for (int i = 0; i < 20; ++i) json += "]";
  json += R"(,"data":[]})";
  EXPECT_TRUE(ReadCatalogue(json).ok());
}

}  // namespace
