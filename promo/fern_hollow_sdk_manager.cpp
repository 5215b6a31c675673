#include "promo/fern_hollow_sdk_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"
#include "promo/catalogue_reply.hpp"
#include "promo/open_url.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/wait_for_request.hpp"
#include "engine/web/web_request.hpp"

namespace FernHollowSdk {

namespace {
constexpr const char* kShareSubject = "Kribble For Minecraft PE";
constexpr const char* kShareInvitation = "Play This Awesome Application For Minecraft Mod  \n for Android User  ";
constexpr const char* kShareIPhoneLine = "   \n IPhone User  ";
}  // namespace

void FernHollowSdkManager::OnCreate() {
  if (!Instance) {
    Instance = this;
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
  kribble::Log& log = engine().log();
  log.Info("IEGetCrossPromoData ");
  auto request = kribble::WebRequest::PostForm(engine().Get<kribble::WebClient>(), APIDataSettings.CrossPromoDataURL,
                                               {{"cat_id", Settings.AndroidGameId}});
  request->SetBodyLimit(uint64_t{32} << 20);  // far beyond any real catalogue
  request->Send();
  co_await kribble::WaitForRequest(*request);

  if (request->error()) {
    log.Info(*request->error());
    log.Info("USer Craetion failed : " + request->text());
    log.Info("data ");
    co_return;
  }
  CatalogueReply reply = ReadCatalogueReply(log, request->text());
  request.reset();
  if (reply.outcome == CatalogueReply::Outcome::Unreadable) co_return;
  if (reply.outcome == CatalogueReply::Outcome::Empty) {
    log.Info("data ");
    co_return;
  }
  crossPromoAssetsRoot = std::move(reply.catalogue);
  log.Info("All Data arrives sucessfully");
  // Each routine's first step runs here, so the leading cached entries are flagged before the event.
  if (isCrossPromoOn) StartRoutine(DownloadVideo());
  if (isNativeBannerOn) StartRoutine(DownloadBanners());
  if (isNativeBannerCollectionOn) StartRoutine(DownloadIcons());
  isCrossPromoDataArrived = true;
  OnDataArrive.Raise();
  log.Info("data ");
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
