// A large catalogue reply for the promotion benchmarks: n entries, about 500 bytes each, written the
// way the service writes them (escaped slashes, a \n in descriptions).
#pragma once

#include <string>

namespace kribble::bench {

inline std::string LargeCatalogue(int entries, const std::string& mediaBase = "http://127.0.0.1:9/media") {
  std::string base;
  for (char c : mediaBase) {
    if (c == '/') base += '\\';
    base += c;
  }
  std::string json = "{\"status\":true,\"message\":\"Data found\",\"data\":[";
  json.reserve(static_cast<size_t>(entries) * 560 + 64);
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    const std::string name = "App " + n;
    if (i) json += ',';
    json += "{\"id\":\"" + n + "\",\"cat_id\":\"7\",\"appname\":\"" + name + "\",\"appstoreid\":\"com.fernhollow.app" + n +
            "\",\"appiconname\":\"icon\",\"appiconurl\":\"" + base + "\\/icon" + n +
            ".jpg\",\"appbannername\":\"wide\",\"appbannerurl\":\"" + base + "\\/banner" + n +
            ".jpg\",\"appdownloads\":\"1M+\",\"appbannervideourl\":\"\",\"appvideoname\":\"promo\",\"appvideourl\":\"" +
            base + "\\/video" + n + ".mp4\",\"appvideotype\":\"" + std::to_string(1 + i % 2) +
            "\",\"appdescription\":\"Build and trade in a world of your own.\\nNew levels weekly.\",\"appstoreindex\":\"" + n +
            "\",\"device_type\":\"android\",\"created_at\":\"2024-03-01 10:00:00\",\"is_active\":\"1\","
            "\"cat_name\":\"Kribble\"}";
  }
  json += "]}";
  return json;
}

}  // namespace kribble::bench
