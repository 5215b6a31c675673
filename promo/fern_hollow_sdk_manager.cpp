#include "promo/fern_hollow_sdk_manager.hpp"

#include <utility>

#include "engine/core/background_task.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"
#include "engine/storage/storage.hpp"
#include "promo/catalogue_arrival.hpp"
#include "promo/open_url.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/wait_for_request.hpp"
#include "engine/web/web_request.hpp"

namespace FernHollowSdk {

namespace {
constexpr size_t kLargeLineBytes = size_t{1} << 20;
constexpr const char* kShareSubject = "Kribble For Minecraft PE";
constexpr const char* kShareInvitation = "Play This Awesome Application For Minecraft Mod  \n for Android User  ";
constexpr const char* kShareIPhoneLine = "   \n IPhone User  ";
}  // namespace

void FernHollowSdkManager::OnCreate() {
  if (!Instance(engine())) {
    Instance(engine()) = this;
    engine().SurviveSceneLoads(object());
  } else {
    // A later copy of the scene brought a second manager: the first one stays the only one.
    engine().Destroy(object());
  }
}

void FernHollowSdkManager::OnStart() { StartRoutine(StartRoutineBody()); }

Routine FernHollowSdkManager::StartRoutineBody() {
  co_await kribble::WaitSeconds(0.2f);
  StartRoutine(IEGetCrossPromoData());
}

Routine FernHollowSdkManager::IEGetCrossPromoData() {
  engine().log().Info("IEGetCrossPromoData ");
  std::optional<std::string> text = co_await FetchCatalogueText();
  if (!text) co_return;
  if (!co_await ReadCatalogue(std::move(*text))) co_return;
  co_await StartCacheRoutines();
  isCrossPromoDataArrived = true;
  OnDataArrive(engine()).Raise();
  engine().log().Info("data ");
}

kribble::RoutineOf<std::optional<std::string>> FernHollowSdkManager::FetchCatalogueText() {
  kribble::Log& log = engine().log();
  auto request = kribble::WebRequest::PostForm(engine().Get<kribble::WebClient>(), APIDataSettings.CrossPromoDataURL,
                                               {{"cat_id", Settings.AndroidGameId}});
  request->SetBodyLimit(uint64_t{32} << 20);  // far beyond any real catalogue
  request->Send();
  co_await kribble::WaitForRequest(*request);
  if (request->error()) {
    log.Info(*request->error());
    log.Info("USer Craetion failed : " + request->text());
    log.Info("data ");
    co_return std::nullopt;
  }
  // Decoding, unescaping and reading a reply of many megabytes, and listing the cache, would stall
  // frames: the worker does them and the routine waits, writing the lines in between.
  // The body is handed over, not copied: the request is done with.
  std::string contentType = request->contentType();
  auto unescaping = kribble::RunInBackground(
      engine(), [body = request->TakeBody(), contentType = std::move(contentType)]() mutable {
        return UnescapeArrivedCatalogue(std::move(body), contentType);
      });
  request.reset();
  co_await kribble::WaitForTask(unescaping);
  auto unescaped = unescaping.Take();
  if (!unescaped) {
    log.Error(unescaped.error());
    co_return std::nullopt;
  }
  co_await WriteLines(unescaped->lines);
  co_return std::move(unescaped->text);
}

kribble::RoutineOf<bool> FernHollowSdkManager::ReadCatalogue(std::string text) {
  kribble::Log& log = engine().log();
  auto reading = kribble::RunInBackground(
      engine(), [text = std::move(text), directory = engine().Get<kribble::Storage>().dataDirectory()]() mutable {
        return ReadArrivedCatalogue(std::move(text), std::move(directory));
      });
  co_await kribble::WaitForTask(reading);
  auto arrival = reading.Take();
  if (!arrival) {
    log.Error(arrival.error());
    co_return false;
  }
  CatalogueReply& reply = arrival->reply;
  co_await WriteLines(reply.lines);
  if (reply.outcome == CatalogueReply::Outcome::Unreadable) co_return false;
  if (reply.outcome == CatalogueReply::Outcome::Empty) {
    log.Info("data ");
    co_return false;
  }
  crossPromoAssetsRoot = std::move(reply.catalogue);
  cacheListing_ = std::move(arrival->listing);
  log.Info("All Data arrives sucessfully");
  co_return true;
}

Routine FernHollowSdkManager::StartCacheRoutines() {
  // Each routine's leading run of cached entries is flagged before the event, and one kind's lines
  // come before the next kind's: a run too long for one frame is waited for.
  const std::pair<bool, Routine (FernHollowSdkManager::*)()> kinds[] = {
      {isCrossPromoOn, &FernHollowSdkManager::DownloadVideo},
      {isNativeBannerOn, &FernHollowSdkManager::DownloadBanners},
      {isNativeBannerCollectionOn, &FernHollowSdkManager::DownloadIcons},
  };
  for (const auto& [on, routine] : kinds) {
    if (!on) continue;
    leadingRunOver_ = false;
    StartRoutine((this->*routine)());
    if (!leadingRunOver_) co_await kribble::WaitUntil([this] { return leadingRunOver_; });
  }
}

Routine FernHollowSdkManager::WriteLines(CatalogueLogLines& lines) {
  kribble::Log& log = engine().log();
  for (auto& [level, text] : lines) {
    // A line quoting a large reply costs each log sink a while: one such line a frame.
    const bool large = text.size() > kLargeLineBytes;
    log.Write(level, std::move(text));
    if (large) co_await kribble::NextFrame{};
  }
  lines.clear();
}

void FernHollowSdkManager::Rate() { OpenUrlWithSystem(engine(), FormatLink(PlayStoreUrl(), Settings.AndroidBundleId)); }

void FernHollowSdkManager::OnClickPrivacyButton() { OpenUrlWithSystem(engine(), Settings.PrivacyPolicyUrl); }

void FernHollowSdkManager::Share() {
  std::string text = kShareInvitation;
  text += FormatLink(PlayStoreUrl(), Settings.AndroidBundleId);
  text += kShareIPhoneLine;
  text += FormatLink(AppStoreUrl(), Settings.iOSAppBundleId);
  auto* platform = engine().Find<kribble::Platform>();
  if (!platform || !platform->share) {
    engine().log().Error("no share sheet on this platform");
    return;
  }
  kribble::Log* log = &engine().log();
  platform->share->Share(kShareSubject, text, [log](kribble::ShareOutcome outcome, const std::string& selectedApp) {
    log->Info("Share result: " + std::string(kribble::ShareOutcomeName(outcome)) + ", selected app: " + selectedApp);
  });
}

}  // namespace FernHollowSdk
