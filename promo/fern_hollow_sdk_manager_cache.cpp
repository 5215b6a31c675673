// The manager's media cache routines: every entry's video, banner or icon found in the data directory
// or downloaded to it, and flagged on the manager's own entry objects.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/work_budget.hpp"
#include "engine/storage/storage.hpp"
#include "engine/core/printable_text.hpp"
#include "engine/web/address_policy.hpp"
#include "engine/web/file_download.hpp"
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

// The line about an entry that was refused: what of it, and why.
std::string RefusalLine(const char* kindName, const char* what, std::string_view value, int32_t index,
                        const FHCrossPromoAsset& entry, const std::string& why) {
  return std::string("refused the ") + kindName + " " + what + " \"" + kribble::PrintableText(value) + "\" of entry " +
         std::to_string(index) + " (" + kribble::PrintableText(entry.appname.value_or("")) + "): " + why;
}

}  // namespace

// What one cache routine works with, entry after entry, and its steps.
struct FernHollowSdkManager::MediaRun {
  MediaRun(FernHollowSdkManager& manager, MediaKind kind);

  std::string PathOf(const std::string& fileName) const { return directory + "/" + fileName; }
  // True when the entry needs no download: its file name is refused, or its file is cached (then flagged).
  bool CachedOrRefused(int32_t index, FHCrossPromoAsset& entry, const std::string& fileName);
  // Writes the downloading line; false, with the line that closes the entry, when there is no address
  // or it is refused.
  bool Fetchable(int32_t index, const FHCrossPromoAsset& entry);
  // Downloads the entry's file into the cache and flags it; one that cannot be written ends the run.
  Routine Fetch(FHCrossPromoAsset& entry, const std::string& fileName);

  FernHollowSdkManager& manager;
  const MediaKind kind;
  const CacheLines& lines;
  kribble::Log& log;
  const std::string directory;
  // Shared by the three routines, listed with the catalogue; what they write is added to it.
  const std::shared_ptr<CacheListing> listing;
  // Thousands of entries in a row that need no request are spread over frames.
  kribble::WorkBudget budget;
  bool failed = false;

 private:
  static std::shared_ptr<CacheListing> SharedListing(FernHollowSdkManager& manager, const std::string& directory) {
    if (!manager.cacheListing_) manager.cacheListing_ = std::make_shared<CacheListing>(directory);
    return manager.cacheListing_;
  }
};

FernHollowSdkManager::MediaRun::MediaRun(FernHollowSdkManager& manager, MediaKind kind)
    : manager(manager),
      kind(kind),
      lines(LinesFor(kind)),
      log(manager.engine().log()),
      directory(manager.engine().Get<kribble::Storage>().dataDirectory()),
      listing(SharedListing(manager, directory)),
      budget(manager.cacheRunBudget) {}

Routine FernHollowSdkManager::DownloadMedia(MediaKind kind) {
  MediaRun run(*this, kind);
  for (int32_t i = 0; i < static_cast<int32_t>(crossPromoAssetsRoot.data.size()); ++i) {
    // Held across the download, so the entry outlives any change of the list meanwhile.
    std::shared_ptr<FHCrossPromoAsset> entry = crossPromoAssetsRoot.data[static_cast<size_t>(i)];
    const std::string fileName = CacheFileName(*entry, kind);
    // An entry that needs no request costs its lines all the same: a long run of them, cached or
    // without a usable address, is spread over frames.
    if (run.CachedOrRefused(i, *entry, fileName) || !run.Fetchable(i, *entry)) {
      co_await run.budget.NextFrameIfSpent();
      continue;
    }
    co_await run.Fetch(*entry, fileName);
    if (run.failed) co_return;
  }
  leadingRunOver_ = true;
}

bool FernHollowSdkManager::MediaRun::CachedOrRefused(int32_t index, FHCrossPromoAsset& entry,
                                                     const std::string& fileName) {
  if (auto problem = CacheFileNameProblem(fileName)) {
    log.Warning(RefusalLine(lines.kindName, "file name", fileName, index, entry, *problem));
    return true;
  }
  if (!listing->Exists(fileName)) return false;
  log.Info(lines.available + PathOf(fileName));
  FlagOf(entry, kind) = true;
  return true;
}

bool FernHollowSdkManager::MediaRun::Fetchable(int32_t index, const FHCrossPromoAsset& entry) {
  const std::string& address = MediaAddress(entry, kind);
  log.Info(kind == MediaKind::Video ? lines.downloading + address : std::string(lines.downloading));
  if (address.empty()) {
    log.Info(std::string("no ") + lines.kindName + " address for entry " + std::to_string(index));
  } else if (kribble::Status allowed = kribble::CheckWebAddress(address); !allowed) {
    log.Warning(RefusalLine(lines.kindName, "address", address, index, entry, allowed.error()));
  } else {
    return true;
  }
  log.Info(lines.downloaded);
  return false;
}

Routine FernHollowSdkManager::MediaRun::Fetch(FHCrossPromoAsset& entry, const std::string& fileName) {
  const std::string path = PathOf(fileName);
  // The request goes out in this step, which ends the routine's leading run.
  manager.leadingRunOver_ = true;
  // Moved into place only when whole, so a launch that dies here leaves nothing to be taken for
  // cached later (the next start sweeps the part).
  // A named local: g++ 12 destroys a temporary in a co_await expression twice.
  kribble::FileDownloadOptions download{
      .url = MediaAddress(entry, kind), .target = path, .bodyLimit = kMediumBodyLimit, .refuseEmpty = true,
      .flushed = false};
  kribble::FileDownload got = co_await kribble::DownloadFile(manager.engine(), std::move(download));
  budget.Restart();
  if (got.outcome == kribble::FileDownload::Outcome::NotStored) {
    log.Error(got.error);
    failed = true;
    co_return;
  }
  if (got.outcome != kribble::FileDownload::Outcome::Stored) {
    log.Info(got.error);
    log.Info(lines.downloaded);
    co_return;
  }
  listing->Add(fileName);
  if (kind == MediaKind::Video) {
    co_await kribble::WaitSeconds(1.0f);
    budget.Restart();
  }
  FlagOf(entry, kind) = true;
  log.Info(lines.savedPath + path);
  log.Info(lines.downloaded);
}

void FernHollowSdkManager::RefetchBrokenMedium(MediaKind kind, const FHCrossPromoAsset& entry,
                                               const std::string& why) {
  kribble::Log& log = engine().log();
  const std::string fileName = CacheFileName(entry, kind);
  const std::string path = engine().Get<kribble::Storage>().dataDirectory() + "/" + fileName;
  const std::string medium = std::string(LinesFor(kind).kindName) + " " + path;
  if (CacheFileNameProblem(fileName)) return;
  // A second report may come from a read of the old file, so the fresh one is left alone.
  if (!fetchedAgain_.insert(fileName).second) {
    log.Warning("the cached " + medium + " is broken again (" + why + "); it is not fetched again in this launch");
    return;
  }
  kribble::RunInBackground(
      engine(), kribble::BackgroundLane::Disk,
      [path]() -> kribble::Status {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return kribble::Error{std::strerror(errno)};
        return kribble::Status::Ok();
      },
      [self = kribble::Ref<FernHollowSdkManager>(this), kind, address = MediaAddress(entry, kind), fileName, medium,
       why](const kribble::Status& removed) {
        if (self) self->BrokenMediumRemoved(kind, address, fileName, medium, why, removed);
      });
}

void FernHollowSdkManager::BrokenMediumRemoved(MediaKind kind, const std::string& address, const std::string& fileName,
                                               const std::string& medium, const std::string& why,
                                               const kribble::Status& removed) {
  kribble::Log& log = engine().log();
  if (!removed) {
    log.Warning("could not remove the broken cached " + medium + ": " + removed.error());
    return;
  }
  log.Warning("the cached " + medium + " is broken (" + why + "), so it is fetched again");
  if (kribble::Status allowed = kribble::CheckWebAddress(address); address.empty() || !allowed) {
    log.Warning("could not fetch the " + medium + " again: " + (address.empty() ? "no address" : allowed.error()));
    return;
  }
  StartRoutine(FetchAgain(kind, address, fileName));
}

Routine FernHollowSdkManager::FetchAgain(MediaKind kind, std::string address, std::string fileName) {
  const std::string path = engine().Get<kribble::Storage>().dataDirectory() + "/" + fileName;
  const std::string medium = std::string(LinesFor(kind).kindName) + " " + path;
  kribble::FileDownloadOptions download{
      .url = std::move(address), .target = path, .bodyLimit = kMediumBodyLimit, .refuseEmpty = true,
      .flushed = false};
  kribble::FileDownload got = co_await kribble::DownloadFile(engine(), std::move(download));
  if (got.outcome != kribble::FileDownload::Outcome::Stored) {
    engine().log().Warning("could not fetch the " + medium + " again: " + got.error);
    co_return;
  }
  if (cacheListing_) cacheListing_->Add(fileName);
  engine().log().Info("fetched the " + medium + " again");
}

}  // namespace FernHollowSdk
