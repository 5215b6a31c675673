// The manager's media cache routines: every entry's video, banner or icon found in the data directory
// or downloaded to it, and flagged on the manager's own entry objects.
#include <cstdint>

#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/core/work_budget.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/address_policy.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/wait_for_request.hpp"
#include "engine/web/web_request.hpp"
#include "promo/cache_listing.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"

namespace FernHollowSdk {

namespace {

// A promotion video, banner or icon is never near this; a reply beyond it is not a medium.
constexpr uint64_t kMediumBodyLimit = uint64_t{256} << 20;

struct CacheLines {
  const char* available;
  const char* downloading;
  const char* savedPath;
  const char* downloaded;
  const char* kindName;
};

const CacheLines& LinesFor(MediaKind kind) {
  static const CacheLines video{"video is available ", "video is downloading", " video Path : ", "video is downloaded",
                                "video"};
  static const CacheLines banner{"Banner is available ", "Banner is downloading", " Banner Path : ",
                                 "Banner is downloaded", "banner"};
  static const CacheLines icon{"Banner is available ", "Banner is downloading", " Banner Path : ",
                               "Banner is downloaded", "icon"};
  switch (kind) {
    case MediaKind::Video: return video;
    case MediaKind::Banner: return banner;
    case MediaKind::Icon: return icon;
  }
  return video;
}

bool& FlagOf(FHCrossPromoAsset& entry, MediaKind kind) {
  switch (kind) {
    case MediaKind::Video: return entry.isVideoDownloaded;
    case MediaKind::Banner: return entry.isBannerDownloaded;
    case MediaKind::Icon: return entry.isIconDownloaded;
  }
  return entry.isVideoDownloaded;
}

// A name from the service as a log can show it: control bytes as \xNN.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

Routine FernHollowSdkManager::DownloadMedia(MediaKind kind) {
  const CacheLines& lines = LinesFor(kind);
  kribble::Log& log = engine().log();
  const std::string directory = engine().Get<kribble::Storage>().dataDirectory();
  // Shared by the three routines, listed with the catalogue; what they write is added to it.
  if (!cacheListing_) cacheListing_ = std::make_shared<CacheListing>(directory);
  const std::shared_ptr<CacheListing> listing = cacheListing_;
  // Thousands of cached entries in a row are spread over frames.
  kribble::WorkBudget budget(cacheRunBudget);

  for (int32_t i = 0; i < static_cast<int32_t>(crossPromoAssetsRoot.data.size()); ++i) {
    // Held across the download, so the entry outlives any change of the list meanwhile.
    std::shared_ptr<FHCrossPromoAsset> entry = crossPromoAssetsRoot.data[static_cast<size_t>(i)];
    const std::string fileName = CacheFileName(*entry, kind);
    if (auto problem = CacheFileNameProblem(fileName)) {
      log.Warning(std::string("refused the ") + lines.kindName + " file name \"" + Printable(fileName) +
                  "\" of entry " + std::to_string(i) + " (" + Printable(entry->appname.value_or("")) +
                  "): " + *problem);
      co_await budget.NextFrameIfSpent();
      continue;
    }
    const std::string path = directory + "/" + fileName;
    if (listing->Exists(fileName)) {
      log.Info(lines.available + path);
      FlagOf(*entry, kind) = true;
      co_await budget.NextFrameIfSpent();
      continue;
    }

    const std::string& address = MediaAddress(*entry, kind);
    log.Info(kind == MediaKind::Video ? lines.downloading + address : std::string(lines.downloading));
    if (address.empty()) {
      log.Info(std::string("no ") + lines.kindName + " address for entry " + std::to_string(i));
      log.Info(lines.downloaded);
      continue;
    }
    if (kribble::Status allowed = kribble::CheckWebAddress(address); !allowed) {
      log.Warning(std::string("refused the ") + lines.kindName + " address \"" + Printable(address) + "\" of entry " +
                  std::to_string(i) + " (" + Printable(entry->appname.value_or("")) + "): " + allowed.error());
      log.Info(lines.downloaded);
      continue;
    }
    // Streamed to a partial file beside the cache file and moved into place only when whole, so a
    // launch that dies here leaves nothing to be taken for cached later (the next start sweeps it).
    auto request = kribble::WebRequest::Get(engine().Get<kribble::WebClient>(), address);
    request->SetBodyLimit(kMediumBodyLimit);
    request->SetBodyFile(path, /*sha256=*/false, /*resumable=*/false);
    request->Send();
    leadingRunOver_ = true;
    co_await kribble::WaitForRequest(*request);
    budget.Restart();
    if (request->error() && !request->storageFailed()) {
      log.Info(*request->error());
      log.Info(lines.downloaded);
      continue;
    }
    kribble::Status written = kribble::Status{};
    if (request->error()) {
      written = kribble::Error{*request->error()};
    } else {
      auto commit = kribble::RunInBackground(engine(), kribble::BackgroundLane::Disk,
                                             [from = request->bodyFile(), to = path] {
                                               return kribble::Storage::CommitFile(from, to);
                                             });
      request.reset();
      co_await kribble::WaitForTask(commit);
      written = commit.Take();
    }
    if (!written) {
      log.Error(written.error());
      co_return;
    }
    listing->Add(fileName);
    if (kind == MediaKind::Video) {
      co_await kribble::WaitSeconds(1.0f);
      budget.Restart();
    }
    FlagOf(*entry, kind) = true;
    log.Info(lines.savedPath + path);
    log.Info(lines.downloaded);
  }
  leadingRunOver_ = true;
}

}  // namespace FernHollowSdk
