// UIMAnager: the skin viewer (stepping through skins, choosing the model) and the gallery export.
#include "app/toast_manager.hpp"
#include "app/uim_anager.hpp"
#include "engine/core/engine.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/platform.hpp"
#include "net/internet_checking_manager.hpp"

namespace kribble::app {

namespace {

constexpr size_t kBodyParts = 6;

// The pixel that tells the slim layout from the classic one: column 50, row 19 from the top.
constexpr int kSlimProbeX = 50;
constexpr int kSlimProbeY = 44;

}  // namespace

void UIMAnager::NextSkinLoad() {
  if (currentSkinIndex < static_cast<int>(Skins.size())) {
    ++currentSkinIndex;
    LoadSkinWithIndex();
  }
}

void UIMAnager::PreviousSkinLoad() {
  if (currentSkinIndex >= 1) {
    --currentSkinIndex;
    LoadSkinWithIndex();
  }
}

void UIMAnager::LoadSkinWithIndex() {
  const int count = static_cast<int>(Skins.size());
  // Without skins there is nothing to show or save.
  if (count == 0) {
    if (downloadButton) downloadButton->SetActive(false);
    return;
  }
  if (downloadButton) downloadButton->SetActive(true);
  if (currentSkinIndex > count - 1) {
    currentSkinIndex = 0;
  } else if (currentSkinIndex < 0) {
    currentSkinIndex = count - 1;
  }
  LoadSkinDirect(currentSkinIndex);
  // A first load that failed leaves nothing to save.
  if (!currentSkin && downloadButton) downloadButton->SetActive(false);
}

void UIMAnager::LoadSkinDirect(int skinIndex) {
  const std::string path = "Skins/" + std::to_string(skinIndex);
  auto loaded = engine().Get<kribble::Resources>().LoadTexture(path);
  // A skin read before the first frame is decoded now; broken pixels fail as a broken file does.
  if (loaded && !(*loaded)->decodeError().empty()) loaded = kribble::Error{(*loaded)->decodeError()};
  if (!loaded) {
    // The viewer keeps what it showed.
    engine().log().Error("LoadSkinDirect: the skin " + path + " cannot be loaded: " + loaded.error());
    return;
  }
  playerSkin = *loaded;
  currentSkin = playerSkin;
  playerSkin->SetFilter(kribble::FilterMode::Point);

  kribble::SceneObject* chosen = player64x32.get();
  if (playerSkin->height() == 64) {
    const bool opaque = playerSkin->GetPixel(kSlimProbeX, kSlimProbeY).a != 0;
    chosen = opaque ? player64x64.get() : playerSlim.get();
  }
  assert(chosen && chosen->childCount() >= kBodyParts && "a player model needs its six body parts");
  if (!chosen) return;
  for (size_t k = 0; k < kBodyParts && k < chosen->childCount(); ++k) {
    auto* renderer = chosen->child(k).GetComponent<kribble::MeshRenderer>();
    if (!renderer) continue;
    // A part without a material gets its own, as a renderer hands out one on first use.
    if (!renderer->material) renderer->material = std::make_shared<kribble::Material>();
    renderer->material->mainTexture = playerSkin;
  }
  if (chosen == player64x64.get()) {
    ShowModel(chosen, player64x32.get(), playerSlim.get());
  } else if (chosen == playerSlim.get()) {
    ShowModel(chosen, player64x64.get(), player64x32.get());
  } else {
    ShowModel(chosen, player64x64.get(), playerSlim.get());
  }
}

void UIMAnager::ShowModel(kribble::SceneObject* chosen, kribble::SceneObject* hideFirst,
                          kribble::SceneObject* hideSecond) {
  chosen->SetActive(true);
  if (hideFirst) hideFirst->SetActive(false);
  if (hideSecond) hideSecond->SetActive(false);
}

void UIMAnager::ExportGallery() {
  auto* monitor = InternetCheckingManager::Instance(engine()).get();
  if (!monitor || !monitor->isInternetAvilable) {
    if (auto* toasts = ToastManager::Instance(engine()).get()) toasts->ShowNoInternetToast();
    return;
  }
  if (!currentSkin) {
    engine().log().Error("ExportGallery: no skin is loaded");
    return;
  }
  // The picture is written on the disk lane; only a save that happened is confirmed, and only then
  // is the user asked to rate.
  engine().Get<kribble::Platform>().gallery->SaveImage(
      engine(), *currentSkin, kGalleryAlbum, kGalleryPicture,
      [self = kribble::Ref<UIMAnager>(this)](kribble::Result<std::string> saved) {
        if (self) self->GallerySaved(saved);
      });
}

void UIMAnager::GallerySaved(const kribble::Result<std::string>& saved) {
  if (!saved) {
    engine().log().Error("ExportGallery: the skin could not be saved: " + saved.error());
    ShowToast("Could not save the skin: " + saved.error());
    return;
  }
  ShowToast("Skin Saved Successfully!.");
  if (RateGive() == 0 && RatingPanel) RatingPanel->SetActive(true);
}

}  // namespace kribble::app
