// UIMAnager: registration, start-up, mode selection, the download display, the splash and the rating flag.
#include "app/uim_anager.hpp"

#include <cmath>
#include <limits>

#include "app/toast_manager.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/general_float_format.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"

namespace kribble::app {

namespace {

// Counts the splash up to a press, fills the home pictures and turns a mode index into the shown
// pictures, texts, skin and download state. SelectMode is the hub: the download and play code
// later reads the CurrentModsData, MobileEnvironmentPath and OnDownloadindex it sets, so it has to
// run first. ModsData and SubModeSprites are parallel lists under one index. The rating flag lives
// in the settings store, not in a field.
constexpr const char* kRateGiveKey = "RateGive";

// Truncation toward zero that saturates instead of overflowing (a loading time of 0 gives infinity).
int TruncateToInt(float value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it; 0/0
  // gives NaN when the loading time is 0 and no time has passed.
  if (std::isnan(value)) return 0;
  // The largest int rounds up to 2147483648 as a float, so >= catches every value too big for the
  // cast.
  if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

void SetActive(const kribble::Ref<kribble::SceneObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

void UIMAnager::OnCreate() {
  // The first instance keeps the slot; a later one leaves it untouched.
  if (!Instance(engine())) Instance(engine()) = this;
}

void UIMAnager::OnStart() {
  for (size_t i = 0; i < ModeMainSprites.size(); ++i) {
    assert(i < SubModeSprites.size() && !SubModeSprites[i].AllModeSprites.empty() &&
           "every home picture needs a mode with at least one picture");
    if (ModeMainSprites[i]) ModeMainSprites[i]->SetPicture(SubModeSprites[i].AllModeSprites[0]);
  }
}

void UIMAnager::OnUpdate() {
  if (!onWelcome) return;
  const float t = engine().clock().time();
  // With startTime 0 and loadingTime 3, a clock of 1.5 gives 50; from 3 on the result is at least
  // 100 and the counting ends.
  const int n = TruncateToInt(((t - startTime) / loadingTime) * 100.0f);
  if (n < 100) {
    if (loadingText) loadingText->SetText("Loading  " + std::to_string(n) + " %");
    return;
  }
  if (loadingText) loadingText->SetText("Tap to Continue");
  // Return or Space passes the splash like a tap, for whoever has no pointer.
  const Input& input = engine().input();
  // Reached only past the return above, so a press while the percentage still counts is ignored.
  if (input.pointerPressed() || input.keyPressed("RETURN") || input.keyPressed("KEYPAD ENTER") ||
      input.keyPressed("SPACE")) {
    onWelcome = false;
    SetActive(splashScreen, false);
  }
}

void UIMAnager::SelectMode(int modeindex) {
  // A bound control or the driver may pass any number: refuse one that names no mode.
  if (modeindex < 0 || static_cast<size_t>(modeindex) >= ModsData.size() ||
      static_cast<size_t>(modeindex) >= SubModeSprites.size()) {
    engine().log().Error("SelectMode: there is no mode " + std::to_string(modeindex));
    return;
  }
  CurrentModIndex = modeindex;
  SetActive(MainCharacterObject, true);
  SetActive(HomeScreen, false);
  LoadSkinWithIndex();
  engine().log().Error("CurrentModIndex" + std::to_string(CurrentModIndex));

  const ModeDataSprite& sprites = SubModeSprites[CurrentModIndex];
  for (size_t i = 0; i < AllModesImageReference.size(); ++i) {
    assert(i < sprites.AllModeSprites.size() && "a mode needs a picture for every mode image");
    if (AllModesImageReference[i] && i < sprites.AllModeSprites.size())
      AllModesImageReference[i]->SetPicture(sprites.AllModeSprites[i]);
  }
  const ModDataMain& mode = *ModsData[CurrentModIndex];
  for (size_t i = 0; i < AllModesTextReference.size(); ++i) {
    assert(i < mode.ModDataStrings.size() && "a mode needs a string for every mode text");
    if (AllModesTextReference[i] && i < mode.ModDataStrings.size())
      AllModesTextReference[i]->SetText(mode.ModDataStrings[i]);
  }
  SetActive(SkinSelectionScreen, true);

  if (mode.isDownloaded) {
    // 2 makes onPressedDownloadOrInstallButton move on to the next screen; 0 makes it start a
    // download.
    OnDownloadindex = 2;
    if (downloadInstallText) downloadInstallText->SetText("play");
    UpdateDownloadProgress(1);
  } else {
    OnDownloadindex = 0;
    if (downloadInstallText) downloadInstallText->SetText("Download");
    UpdateDownloadProgress(0);
  }
  downloadstartTime = engine().clock().time();
  // From here on a download still running for another mode no longer draws on the bar, because it
  // compares its own mode with this pointer.
  CurrentModsData = ModsData[CurrentModIndex];
  GetEnvironmentPath();
}

void UIMAnager::GetEnvironmentPath() {
  MobileEnvironmentPath = engine().Get<kribble::Storage>().dataDirectory();
}

// Takes a fraction, not a percentage: 0.25 fills a quarter of the bar and reads "+25 %".
void UIMAnager::UpdateDownloadProgress(float progress) {
  engine().log().Info("Checking the progress : " + kribble::FormatGeneralFloat(progress));
  if (downloadingImageSlider) downloadingImageSlider->SetFillAmount(progress);
  if (downloadingText) downloadingText->SetText("+" + kribble::FormatGeneralFloat(progress * 100.0f) + " %");
}

void UIMAnager::OnRateButtonPressed() {
  if (auto* manager = FernHollowSdk::FernHollowSdkManager::Instance(engine()).get()) {
    manager->Rate();
  } else {
    engine().log().Error("OnRateButtonPressed: there is no promotion manager");
  }
}

// GallerySaved opens the rating panel only while this is 0, so a missing entry still leads to the
// panel.
int UIMAnager::RateGive() const { return engine().Get<kribble::SettingsStore>().GetInt(kRateGiveKey, 0); }

// The callback captures the log and not this component, so reporting a failed write does not need
// the component to be alive.
void UIMAnager::RateGive(int value) {
  (void)engine().Get<kribble::SettingsStore>().SetInt(kRateGiveKey, value, [&log = engine().log()](const kribble::Status& stored) {
    if (!stored) log.Error("RateGive could not be stored: " + stored.error());
  });
}

void UIMAnager::ShowToast(const std::string& text) {
  if (auto* toasts = ToastManager::Instance(engine()).get()) {
    toasts->ShowTost(text);
  } else {
    engine().log().Error("no toast service for: " + text);
  }
}

}  // namespace kribble::app
