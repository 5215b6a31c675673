// Reading the content file: the demo content, {demo} addresses, and one clear line for each fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "engine/storage/sha256.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/gfx/texture.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

const std::string kAssets = KRIBBLE_SOURCE_DIR "/assets";

// A small valid content file; each bad case changes one piece of it.
std::string ValidContent() {
  std::string pictures;
  for (const char* kind : {"home", "features", "about", "install"})
    pictures += "\"" + kAssets + "/pictures/forest_friends_" + kind + ".png\", ";
  return R"(
[controller]
loadingTime = 3
resources = ")" + kAssets + R"(/Resources"

[[modes]]
ModDataStrings = ["Title", "a", "b", "c", "d", "e"]
AllModeSprites = [)" + pictures + R"(]

[modes.ItemData]
ItemId = "mode"
ItemName = "Mode"
ItemFilesURL = "{demo}/files/mode.mcaddon"
ItemExtention = ".mcaddon"

[sdk]
AndroidAppName = "A"
iOSAppId = "B"
AndroidGameId = "1"
iOSGameId = "2"
AndroidAppKey = "k"
iOSAppKey = "k"
AndroidAdmobAppId = "x"
iOSAdmobAppId = "y"
PushAppId = "p"
PrivacyPolicyUrl = "https://privacy.test/policy"
AndroidBundleId = "com.test"
iOSAppBundleId = "123"

[api]
CrossPromoDataURL = "{demo}/promo/catalogue"

[store]
android = "http://127.0.0.1:1"
ios = "http://127.0.0.1:1"

[net]
INTERNET_TEST_PING_IP = "127.0.0.1"

[push]
api_url = "{demo}/push/notifications"
)";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the valid content has no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ContentTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text, const std::string& name = "content.toml") {
    const std::string path = dir_.path() + "/" + name;
    EXPECT_TRUE(Storage::WriteAll(path, text).ok());
    return path;
  }
  Result<Content> Load(const std::string& text) {
    return LoadContent(Write(text), [] { return std::string("http://127.0.0.1:4321"); });
  }
  TempDir dir_;
};

TEST_F(ContentTest, TheValidFileLoadsAndDemoAddressesPointAtTheDemoServer) {
  int asked = 0;
  auto loaded = LoadContent(Write(ValidContent()), [&] {
    ++asked;
    return std::string("http://127.0.0.1:4321");
  });
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(loaded->usesDemoServer);
  EXPECT_EQ(loaded->modes[0].ItemData.ItemFilesURL, "http://127.0.0.1:4321/files/mode.mcaddon");
  EXPECT_EQ(loaded->CrossPromoDataURL, "http://127.0.0.1:4321/promo/catalogue");
  EXPECT_EQ(loaded->pushApiUrl, "http://127.0.0.1:4321/push/notifications");
  EXPECT_EQ(loaded->modes[0].pictures.size(), 4u);
  EXPECT_EQ(loaded->controller.skinCount, static_cast<int>(loaded->controller.skins.size()));
  // Defaults where the file says nothing.
  EXPECT_FLOAT_EQ(loaded->controller.startTime, 0.0f);
  EXPECT_EQ(loaded->ReloadTime, 40);
  EXPECT_TRUE(loaded->theme.empty());
}

TEST_F(ContentTest, AFileWithoutDemoAddressesDoesNotStartTheDemoServer) {
  std::string text = Replace(ValidContent(), "{demo}/files/mode.mcaddon", "https://files.test/mode.mcaddon");
  text = Replace(text, "{demo}/promo/catalogue", "https://promo.test/catalogue");
  text = Replace(text, "{demo}/push/notifications", "https://push.test/notify");
  auto loaded = LoadContent(Write(text), nullptr);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded->usesDemoServer);
}

TEST_F(ContentTest, EachFaultStopsTheLoadWithOneLineNamingTheFileTheKeyAndTheProblem) {
  const std::string broken = dir_.path() + "/broken";
  std::filesystem::create_directories(broken + "/Skins");
  ASSERT_TRUE(Storage::WriteAll(broken + "/Skins/0.png", std::string_view("not a picture")).ok());
  const std::string valid = ValidContent();
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {Replace(valid, "[[modes]]", "[[nodes]]"), "nodes: unknown key"},
      {Replace(valid, R"("Title", "a", "b", "c", "d", "e")", R"("Title", "a", "b", "c", "d")"),
       "modes[0].ModDataStrings: needs at least 6 strings, has 5"},
      {Replace(valid, "\"" + kAssets + "/pictures/forest_friends_install.png\", ", ""),
       "modes[0].AllModeSprites: needs at least 4 pictures, has 3"},
      {Replace(valid, "forest_friends_about.png", "nothing_here.png"), "modes[0].AllModeSprites[2]: the picture "},
      {Replace(valid, "pictures/forest_friends_home.png", "demo.toml"), "modes[0].AllModeSprites[0]: the picture "},
      {Replace(valid, R"("Title", "a")", R"("Title", 7)"), "modes[0].ModDataStrings[1]: must be a string, is an integer"},
      {Replace(valid, "{demo}/files/mode.mcaddon", "ftp://files.test/mode"),
       "modes[0].ItemData.ItemFilesURL: must be an absolute http or https address"},
      {Replace(valid, "{demo}/files/mode.mcaddon", "/files/mode.mcaddon"),
       "modes[0].ItemData.ItemFilesURL: must be an absolute http or https address"},
      {Replace(valid, "{demo}/files/mode.mcaddon", "http:///nohost"),
       "modes[0].ItemData.ItemFilesURL: must be an absolute http or https address"},
      {Replace(valid, R"(ItemId = "mode")", R"(ItemId = "../mode")"), "modes[0].ItemData.ItemId: ItemId and ItemExtention"},
      {Replace(valid, R"(ItemId = "mode")", R"(ItemId = "")"), "modes[0].ItemData.ItemId: must not be empty"},
      {Replace(valid, R"(ItemExtention = ".mcaddon")", R"(ItemExtention = "/x")"), "modes[0].ItemData.ItemId: ItemId"},
      {Replace(valid, R"(ItemExtention = ".mcaddon")", "ItemExtention = \".mcaddon\"\nsha256 = \"abc\""),
       "modes[0].ItemData.sha256: must be 64 hex digits"},
      {Replace(valid, "ItemFilesURL", "ItemFileURL"), "modes[0].ItemData.ItemFileURL: unknown key"},
      {Replace(valid, "[modes.ItemData]", "[modes.Item]"), "modes[0].Item: unknown key"},
      {valid + "\n[extras]\nx = 1\n", "extras: unknown key"},
      {Replace(valid, "loadingTime = 3", "loadingTime = 0"), "controller.loadingTime: must be greater than 0"},
      {Replace(valid, "loadingTime = 3", "loadingTime = \"3\""), "controller.loadingTime: must be a number, is a string"},
      {Replace(valid, "/Resources\"", "/NoResources\""), "controller.resources: no folder at "},
      {Replace(valid, kAssets + "/Resources", broken), "controller.resources: the skin "},
      {Replace(valid, "PushAppId = \"p\"\n", ""), "sdk.PushAppId: missing"},
      {Replace(valid, "https://privacy.test/policy", "privacy"), "sdk.PrivacyPolicyUrl: must be an absolute http or https"},
      {Replace(valid, "[api]\nCrossPromoDataURL = \"{demo}/promo/catalogue\"\n", ""), "api: missing"},
      {Replace(valid, "android = \"http://127.0.0.1:1\"", "android = \"store\""), "store.android: must be an absolute"},
      {Replace(valid, "INTERNET_TEST_PING_IP = \"127.0.0.1\"", "INTERNET_TEST_PING_IP = \"\""),
       "net.INTERNET_TEST_PING_IP: must be a host name or address"},
      {valid + "\n[ads]\nReloadTime = -1\n", "ads.ReloadTime: must not be negative"},
      {valid + "\n[promo]\nisCrossPromoOn = \"yes\"\n", "promo.isCrossPromoOn: must be true or false, is a string"},
      {valid + "\n[[theme]]\nMainPanelColor = [0, 0, 0]\ntextColor = [1, 1, 1]\nallImages = [\"Nope\"]\n",
       "theme[0].allImages[0]: \"Nope\" is not a themable image of the scene"},
      {valid + "\n[[theme]]\nMainPanelColor = [2, 0, 0]\ntextColor = [1, 1, 1]\n",
       "theme[0].MainPanelColor[0]: must be from 0 to 1"},
      {valid + "\n[[theme]]\nMainPanelColor = [0, 0]\ntextColor = [1, 1, 1]\n", "theme[0].MainPanelColor: must be"},
      {valid + "\n[[theme]]\nMainPanelColor = [0, 0, 0]\n", "theme[0].textColor: missing"},
      {"[controller\n", ": line 1, column "},
      // Values that would load and break the app later.
      {Replace(valid, "loadingTime = 3", "loadingTime = 1e300"), "controller.loadingTime: must be at most 86400 seconds"},
      {Replace(valid, "loadingTime = 3", "loadingTime = 86400.5"), "controller.loadingTime: must be at most 86400"},
      {Replace(valid, "loadingTime = 3", "loadingTime = -1e300"), "controller.loadingTime: must be greater than 0"},
      {Replace(valid, "loadingTime = 3", "loadingTime = nan"), "controller.loadingTime: must be a finite number"},
      {Replace(valid, "loadingTime = 3", "loadingTime = 3\nstartTime = 1e39"), "controller.startTime: must be at most"},
      {Replace(valid, "loadingTime = 3", "loadingTime = 3\nstartTime = -1e39"), "controller.startTime: must be at least"},
      {valid + "\n[ads]\nReloadTime = 2000000000\n", "ads.ReloadTime: must be at most 86400 seconds"},
      {Replace(valid, "INTERNET_TEST_PING_IP = \"127.0.0.1\"", "INTERNET_TEST_PING_IP = \"-c1\""),
       "net.INTERNET_TEST_PING_IP: must be a host name or address (an IP address, or letters, digits, hyphens and "
       "dots not starting with a hyphen), is \"-c1\""},
      {Replace(valid, "INTERNET_TEST_PING_IP = \"127.0.0.1\"", "INTERNET_TEST_PING_IP = \"a_b;c\""),
       "net.INTERNET_TEST_PING_IP: must be a host name or address"},
      // Addresses: what the web client would fetch is what is checked, and the reason is named.
      {Replace(valid, "{demo}/files/mode.mcaddon", "http://[::1/mode"),
       "modes[0].ItemData.ItemFilesURL: must be an absolute http or https address, is \"http://[::1/mode\": the IPv6"},
      {Replace(valid, "{demo}/files/mode.mcaddon", "http://127.0.0.1:1\\\\@other/mode"),
       "modes[0].ItemData.ItemFilesURL: must be an absolute http or https address, is \"http://127.0.0.1:1\\@other/mode\": "
       "the address contains a backslash"},
      {Replace(valid, "{demo}/files/mode.mcaddon", "127.0.0.1:1/mode"), "ItemFilesURL: must be an absolute http or https"},
      {Replace(valid, "{demo}/files/mode.mcaddon", "http://127.0.0.1:0/mode"), "the port is not a number from 1 to 65535"},
      {Replace(valid, "{demo}/push/notifications", "{demo}:99999/x"), "push.api_url: must be an absolute http or https"},
      // Control characters in a quoted value are shown escaped.
      {Replace(valid, "{demo}/files/mode.mcaddon", "http://a\\u0000b/\\u0007\\n\\u0085"),
       "is \"http://a\\x00b/\\x07\\n\\u0085\": the address contains a control character"},
      {valid + "\n[[theme]]\nMainPanelColor = [0, 0, 0]\ntextColor = [1, 1, 1]\nallText = [\"A\\u001b[2J\"]\n",
       "theme[0].allText[0]: \"A\\x1b[2J\" is not a themable text of the scene"},
      {Replace(valid, R"(ItemId = "mode")", R"(ItemId = "mo\u0000de")"),
       "ItemId and ItemExtention must make a plain file name, not \"mo\\x00de.mcaddon\""},
      // Control characters from the file (a quoted key, the parser's quote of what it saw) are written out.
      {valid + "\n\"two\\nlines\\u0007\" = 1\n", "two\\nlines\\x07: unknown key"},
      {"x = n\n", ": line 1, column "},
  };
  for (const Case& c : cases) {
    auto loaded = Load(c.text);
    ASSERT_FALSE(loaded.ok()) << "accepted a file for: " << c.message;
    const std::string& error = loaded.error();
    EXPECT_TRUE(error.starts_with(dir_.path() + "/content.toml")) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << error;
    EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char ch) { return ch >= 0 && ch < 0x20; })) << error;
  }
}

// The bytes of a demo picture with one byte changed at an offset from the start of a chunk's data.
std::vector<uint8_t> DemoPngWithChunkByteChanged(const std::string& chunk, size_t offset) {
  auto bytes = Storage::ReadAll(kAssets + "/pictures/forest_friends_about.png");
  EXPECT_TRUE(bytes.ok());
  if (!bytes.ok()) return {};
  std::vector<uint8_t> png = *bytes;
  auto at = std::search(png.begin(), png.end(), chunk.begin(), chunk.end());
  EXPECT_NE(at, png.end()) << "no " << chunk << " chunk";
  if (at == png.end()) return png;
  png[static_cast<size_t>(at - png.begin()) + 4 + offset] ^= 0x5A;
  return png;
}

// Only the header is checked at load: a broken header stops the start, broken pixel data shows up
// (logged, transparent) when the picture is first used, and a sound picture decodes as it would have.
TEST_F(ContentTest, PicturesAreCheckedByTheirHeaderAtLoadAndDecodedOnFirstUse) {
  const std::string badHeader = dir_.path() + "/bad_header.png";
  const std::string badPixels = dir_.path() + "/bad_pixels.png";
  ASSERT_TRUE(Storage::WriteAll(badHeader, DemoPngWithChunkByteChanged("IHDR", 2)).ok());
  ASSERT_TRUE(Storage::WriteAll(badPixels, DemoPngWithChunkByteChanged("IDAT", 40)).ok());
  const std::string valid = ValidContent();
  const std::string about = kAssets + "/pictures/forest_friends_about.png";

  auto refused = Load(Replace(valid, about, badHeader));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().find('\n'), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("modes[0].AllModeSprites[2]: the picture " + badHeader + " cannot be read: " +
                                 badHeader + ": PNG: bad header"),
            std::string::npos)
      << refused.error();

  auto loaded = Load(Replace(valid, about, badPixels));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  std::vector<std::string> reported;
  SetPictureFailureReporter(*loaded, [&](const std::string& line) { reported.push_back(line); });
  auto sound = LoadTextureFile(about);
  ASSERT_TRUE(sound.ok()) << sound.error();
  const auto& broken = loaded->modes[0].pictures[2];
  EXPECT_EQ(broken->width(), (*sound)->width());
  EXPECT_EQ(broken->height(), (*sound)->height());
  EXPECT_TRUE(reported.empty()) << "decoded before it was used";

  EXPECT_TRUE(std::all_of(broken->pixels().begin(), broken->pixels().end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(broken->pixels().size(), (*sound)->pixels().size());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(reported[0].starts_with("the picture bad_pixels cannot be decoded: PNG: bad image data")) << reported[0];
  EXPECT_FALSE(broken->decodeError().empty());
  EXPECT_EQ(broken->GetPixel(0, 0), Color32{});
  EXPECT_EQ(reported.size(), 1u) << "told more than once";

  const auto& home = loaded->modes[0].pictures[0];
  auto homeNow = LoadTextureFile(kAssets + "/pictures/forest_friends_home.png");
  ASSERT_TRUE(homeNow.ok());
  EXPECT_EQ(home->pixels(), (*homeNow)->pixels());
  EXPECT_TRUE(home->decodeError().empty());
  SetPictureFailureReporter(*loaded, nullptr);
}

TEST_F(ContentTest, ModesShowingTheSameFileShareOnePicture) {
  const std::string home = kAssets + "/pictures/forest_friends_home.png";
  auto homePicture = LoadTextureFile(home);
  ASSERT_TRUE(homePicture.ok());
  std::string text = Replace(ValidContent(), kAssets + "/pictures/forest_friends_about.png", home);
  const std::string mode = text.substr(text.find("[[modes]]"), text.find("[sdk]") - text.find("[[modes]]"));
  text.insert(text.find("[sdk]"), Replace(mode, "ItemId = \"mode\"", "ItemId = \"second\""));
  auto loaded = Load(text);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_EQ(loaded->modes.size(), 2u);
  const auto& first = loaded->modes[0].pictures;
  const auto& second = loaded->modes[1].pictures;
  EXPECT_EQ(first[0], first[2]) << "one file, one picture";
  EXPECT_EQ(first[0], second[0]) << "across modes too";
  EXPECT_EQ(first[1], second[1]);
  EXPECT_NE(first[0], first[1]);

  // Decoded once for all of them.
  EXPECT_EQ(second[2]->pixels(), (*homePicture)->pixels());
}

TEST_F(ContentTest, UpperCaseSchemesAreWebAddressesAndADirectoryIsNamedAsOne) {
  std::string text = Replace(ValidContent(), "{demo}/files/mode.mcaddon", "HTTP://127.0.0.1:1/mode.mcaddon");
  text = Replace(text, "https://privacy.test/policy", "hTTps://privacy.test/policy");
  auto loaded = Load(text);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->modes[0].ItemData.ItemFilesURL, "HTTP://127.0.0.1:1/mode.mcaddon");

  auto directory = LoadContent(dir_.path(), nullptr);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error(), dir_.path() + ": cannot be read: it is a directory, not a content file");
}

TEST_F(ContentTest, DemoAddressesNeedADemoServerAndAMissingFileIsNamed) {
  auto withoutServer = LoadContent(Write(ValidContent()), nullptr);
  ASSERT_FALSE(withoutServer.ok());
  EXPECT_NE(withoutServer.error().find("modes[0].ItemData.ItemFilesURL: a {demo} address needs the demo server"),
            std::string::npos)
      << withoutServer.error();
  auto missing = LoadContent(dir_.path() + "/absent.toml", nullptr);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), dir_.path() + "/absent.toml: cannot be read: there is no such file");
}

TEST(DemoContent, HasThreeDistinctModesSixSkinsOfEveryLayoutAndAddonsThatMatchTheirDigests) {
  const Content& demo = DemoContent();
  ASSERT_GE(demo.modes.size(), 3u);
  std::set<std::string> titles, pictures;
  for (const ModeContent& mode : demo.modes) {
    titles.insert(mode.ModDataStrings[0]);
    for (const auto& p : mode.AllModeSprites) pictures.insert(p);
    ASSERT_TRUE(mode.ItemData.sha256.has_value());
    const std::string file = kAssets + "/demo/addons/" + mode.ItemData.ItemId + mode.ItemData.ItemExtention;
    auto bytes = Storage::ReadAll(file);
    ASSERT_TRUE(bytes.ok()) << file;
    EXPECT_EQ(Sha256Hex(*bytes), *mode.ItemData.sha256) << file << ": run tools/assetgen.py and update demo.toml";
    EXPECT_TRUE(mode.ItemData.ItemFilesURL.ends_with("/files/addons/" + mode.ItemData.ItemId + ".mcaddon"));
  }
  EXPECT_EQ(titles.size(), demo.modes.size());
  EXPECT_EQ(pictures.size(), 4 * demo.modes.size());

  ASSERT_GE(demo.controller.skins.size(), 6u);
  int old = 0, classic = 0, slim = 0;
  for (const auto& skin : demo.controller.skins) {
    EXPECT_EQ(skin->width(), 64);
    if (skin->height() == 32) ++old;
    if (skin->height() == 64) (skin->GetPixel(50, 44).a == 0 ? slim : classic)++;
  }
  EXPECT_GE(old, 1);
  EXPECT_GE(classic, 1);
  EXPECT_GE(slim, 1);
}

TEST(DemoContent, EachAddonIsAnArchiveWithABehaviourAndAResourcePackOfTheirOwnUuids) {
  std::set<std::string> headers;
  for (const ModeContent& mode : DemoContent().modes) {
    auto bytes = Storage::ReadAll(kAssets + "/demo/addons/" + mode.ItemData.ItemId + ".mcaddon");
    ASSERT_TRUE(bytes.ok());
    const std::string archive(bytes->begin(), bytes->end());
    ASSERT_TRUE(archive.starts_with("PK\x03\x04"));
    const std::string name = mode.ItemData.ItemName;
    EXPECT_NE(archive.find(name + " BP/manifest.json"), std::string::npos);
    EXPECT_NE(archive.find(name + " RP/manifest.json"), std::string::npos);
    // The manifests are stored uncompressed: two documents, each with a header and a module uuid.
    const std::regex version("\"format_version\": 2,");
    EXPECT_EQ(std::distance(std::sregex_iterator(archive.begin(), archive.end(), version), std::sregex_iterator()), 2);
    const std::regex uuid(R"re("uuid": "([0-9a-f-]{36})")re");
    std::set<std::string> own;
    for (auto it = std::sregex_iterator(archive.begin(), archive.end(), uuid); it != std::sregex_iterator(); ++it)
      own.insert((*it)[1]);
    EXPECT_EQ(own.size(), 4u) << name;
    headers.insert(own.begin(), own.end());
  }
  EXPECT_EQ(headers.size(), 4 * DemoContent().modes.size());
}

}  // namespace
}  // namespace kribble::testing
