// The demo promotion service: the catalogue (a form POST with cat_id) and the media it names, all
// served from the demo server on loopback.
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "main/demo_routes.hpp"

namespace kribble {

namespace {

struct DemoApp {
  const char* stem;  // media file stem in assets/promo
  const char* name;
  const char* package;
  const char* videoType;
  const char* downloads;
  const char* description;  // JSON text: "\n" stays an escape
};

// The maker's demo apps. Two video types, so that panels of either type have something to show.
constexpr DemoApp kApps[] = {
    {"pebble_miner", "Pebble Miner", "com.fernhollow.pebbleminer", "1", "1M+",
     "Dig through glittering caves and trade your finds.\\nNew tunnels every week."},
    {"lantern_quest", "Lantern Quest", "com.fernhollow.lanternquest", "2", "500K+",
     "Carry a lantern through the night woods and light the way home."},
    {"moss_racer", "Moss Racer", "com.fernhollow.mossracer", "1", "100K+",
     "Race snails, beetles and frogs over mossy tracks."},
    {"cloud_farm", "Cloud Farm", "com.fernhollow.cloudfarm", "2", "250K+",
     "Grow crops on floating islands and sell them at the sky market."},
    {"tiny_forge", "Tiny Forge", "com.fernhollow.tinyforge", "1", "50K+",
     "Hammer out swords, shields and horseshoes in a one-room smithy."},
    {"ember_pets", "Ember Pets", "com.fernhollow.emberpets", "2", "10K+",
     "Hatch and care for small fire spirits that glow brighter as they grow."},
};

// The same apps as a catalogue in other languages might carry them: Chinese, Japanese, Korean and
// Arabic first, then Hindi, Russian with emoji, an 80-letter word and a description of hundreds of words.
constexpr DemoApp kWorldApps[] = {
    {"pebble_miner", "卵石矿工", "com.fernhollow.pebbleminer", "1", "100万+",
     "穿过闪闪发光的洞穴，交换你的发现。\n每周都有新的隧道。"},
    {"lantern_quest", "أصدقاء الغابة", "com.fernhollow.lanternquest", "2", "500K+",
     "احمل فانوسًا عبر غابات الليل وأضئ طريق العودة إلى المنزل."},
    {"moss_racer", "苔の上のレーサー", "com.fernhollow.mossracer", "1", "10万+",
     "カタツムリやカブトムシ、カエルと一緒に苔の道を駆け抜けよう。"},
    {"cloud_farm", "구름 위의 농장", "com.fernhollow.cloudfarm", "2", "25만+",
     "떠다니는 섬에서 작물을 기르고 하늘 시장에서 팔아 보세요."},
    {"tiny_forge", "الحداد الصغير في القرية القديمة خلف الجبال البعيدة", "com.fernhollow.tinyforge", "1", "50K+",
     "اصنع السيوف والدروع وحدوات الخيل في ورشة حدادة من غرفة واحدة. كل يوم يأتي فرسان جدد يطلبون أسلحة أقوى، "
     "وعليك أن تجمع الحديد والفحم من المناجم القريبة قبل أن يحل الظلام. كلما تحسنت مهارتك فتحت أدوات جديدة "
     "وتصاميم نادرة، ويمكنك أن تبيع ما تصنعه في السوق الكبير أو أن تهديه لأصدقائك في البلدة."},
    {"ember_pets", "आग के नन्हे पालतू", "com.fernhollow.emberpets", "2", "10K+",
     "छोटी अग्नि आत्माओं को पालें जो बड़ी होने पर और तेज़ चमकती हैं।"},
    {"pebble_miner", "Огненные питомцы 🔥🐉✨", "com.fernhollow.pebbleminer", "1", "1M+",
     "Выращивайте маленьких огненных духов 🔥 и смотрите, как они светятся ярче с каждым днём! 🎉"},
    {"moss_racer",
     "Supercalifragilisticexpialidociousmossracingchampionshipoftheenchantedforestvalley", "com.fernhollow.mossracer",
     "1", "100K+",
     "Race snails, beetles and frogs over mossy tracks. Every race opens a new valley, every valley has its own "
     "weather, and every snail has a favourite leaf that makes it faster when it rains. Collect shells, paint your "
     "beetle, train your frog to jump over puddles, and take on the champions of the enchanted forest in the great "
     "spring cup, where the tracks are longer, the moss is deeper and the crowd of mushrooms cheers for everyone."},
};

// Many JSON writers escape slashes; the app's reader must cope, so the demo does it too.
std::string EscapeSlashes(const std::string& address) {
  std::string out;
  for (char c : address) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

template <size_t N>
std::string Catalogue(const DemoApp (&apps)[N], const std::string& baseUrl, const std::string& catId) {
  std::ostringstream json;
  json << "{\"status\":true,\"message\":\"Data found\",\"data\":[";
  int index = 0;
  for (const DemoApp& app : apps) {
    const std::string media = baseUrl + "/promo/media/" + app.stem;
    if (index > 0) json << ",";
    json << "{\"id\":\"" << (index + 1) << "\",\"cat_id\":\"" << catId << "\",\"appname\":\"" << app.name
         << "\",\"appstoreid\":\"" << app.package << "\",\"appiconname\":\"icon\",\"appiconurl\":\""
         << EscapeSlashes(media + "_icon.jpg") << "\",\"appbannername\":\"wide\",\"appbannerurl\":\""
         << EscapeSlashes(media + "_banner.jpg") << "\",\"appdownloads\":\"" << app.downloads
         << "\",\"appbannervideourl\":\"\",\"appvideoname\":\"promo\",\"appvideourl\":\""
         << EscapeSlashes(media + ".mp4") << "\",\"appvideotype\":\"" << app.videoType
         << "\",\"appdescription\":\"" << app.description << "\",\"appstoreindex\":\"" << index
         << "\",\"device_type\":\"android\",\"created_at\":\"2024-03-0" << (index + 1)
         << " 10:00:00\",\"is_active\":\"1\",\"cat_name\":\"Kribble\"}";
    ++index;
  }
  json << "]}";
  return json.str();
}

// Only the demo's own form of id: digits and letters.
bool IsPlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

void AddPromoDemoRoutes(httplib::Server& server, const std::string& demoDir, std::function<std::string()> baseUrl) {
  auto serve = [baseUrl](bool world) {
    return [baseUrl, world](const httplib::Request& request, httplib::Response& response) {
      const std::string catId = request.has_param("cat_id") ? request.get_param_value("cat_id") : "";
      if (!IsPlainId(catId)) {
        response.status = 400;
        response.set_content("{\"status\":false,\"message\":\"cat_id is required\",\"data\":null}",
                             "application/json; charset=utf-8");
        return;
      }
      response.set_content(world ? Catalogue(kWorldApps, baseUrl(), catId) : Catalogue(kApps, baseUrl(), catId),
                           "application/json; charset=utf-8");
    };
  };
  server.Post("/promo/catalogue", serve(false));
  server.Post("/promo/catalogue/world", serve(true));

  // The generated media sit in assets/promo, beside the demo folder (assets/demo). The pattern admits
  // no separators and no "..", so only files of that folder are served.
  const std::string mediaDir = (std::filesystem::path(demoDir) / ".." / "promo").lexically_normal().string() + "/";
  server.Get(R"(/promo/media/([a-z_]+(?:\.mp4|\.jpg)))",
             [mediaDir](const httplib::Request& request, httplib::Response& response) {
               const std::string name = request.matches[1];
               std::ifstream file(mediaDir + name, std::ios::binary);
               if (!file) {
                 response.status = 404;
                 response.set_content("no such medium", "text/plain");
                 return;
               }
               std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
               const bool video = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0;
               response.set_content(std::move(bytes), video ? "video/mp4" : "image/jpeg");
             });
}

}  // namespace kribble
