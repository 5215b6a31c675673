// UIMAnager: the app's controller: the mode catalogue and selection, the screens, the splash, the
// download and hand-over of a mode's add-on file, the skin viewer and its gallery export.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/mod_data_main.hpp"
#include "app/mode_data_sprite.hpp"
#include "engine/core/background_task.hpp"
#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/result.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/web/file_download.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"


namespace kribble::app {

class UIMAnager final : public kribble::ComponentOf<UIMAnager> {
 public:
  static constexpr const char* kTypeName = "UIMAnager";
  // The album and picture name of a saved skin.
  static constexpr const char* kGalleryAlbum = "3VUvaru";
  static constexpr const char* kGalleryPicture = "Skin";

  template <class T>
  using Ref = kribble::Ref<T>;
  using Texture = kribble::Texture;

  static inline const kribble::ClassWide<Ref<UIMAnager>> Instance;

  std::vector<std::shared_ptr<ModDataMain>> ModsData;
  std::shared_ptr<ModDataMain> CurrentModsData;
  std::vector<Ref<kribble::Image>> AllModesImageReference;
  std::vector<Ref<kribble::Text>> AllModesTextReference;
  int CurrentModIndex = 0;
  std::vector<std::shared_ptr<Texture>> Skins;
  Ref<kribble::SceneObject> player64x32, player64x64, playerSlim;
  Ref<kribble::SceneObject> MainCharacterObject;
  float loadingTime = 3.0f;
  float downloadingTime = 3.0f;
  float startTime = 0.0f;
  float downloadstartTime = 0.0f;
  bool onWelcome = true;
  int OnDownloadindex = 0;  // 0: the selected mode's file is not stored; 2: it is
  std::vector<ModeDataSprite> SubModeSprites;
  std::vector<Ref<kribble::Image>> ModeMainSprites;
  Ref<kribble::SceneObject> HomeScreen, SkinSelectionScreen, ModScreen1, AboutScreen, HowToInstallScreen,
      InstallScreen, HowToPlayScreen, splashScreen, RatingPanel;
  Ref<kribble::SceneObject> MenuPanel, DownloadButton, InstallButton;
  Ref<kribble::Image> DownloadSliderImage;
  Ref<kribble::Text> loadingText;
  Ref<kribble::Image> downloadingImageSlider;
  Ref<kribble::Text> downloadingText;
  Ref<kribble::Text> downloadInstallText;
  std::vector<std::string> FoldersName;
  std::string MobileEnvironmentPath;
  int currentSkinIndex = 0;
  std::shared_ptr<Texture> currentSkin, playerSkin;
  Ref<kribble::SceneObject> downloadButton;  // the viewer's save-to-gallery button
  kribble::RoutineHandle DownloadRoutine;

  // ---- Catalogue and selection
  void SelectMode(int modeindex);
  void GetEnvironmentPath();
  void UpdateDownloadProgress(float progress);

  // ---- Screens, splash and rating
  void BackFromSkinScreen();
  void LaunchMode();
  void BackModScreen1();
  void NextModScreen1();
  void BackAbout();
  void NextAbout();
  void BackHowToInstall();
  void NextHowToInstall();
  void BackInstallFile();
  void NextInstallFile();
  void BackToHome();
  void OnRateButtonPressed();
  // The rating flag "RateGive" of the settings store; 0 when none is stored.
  int RateGive() const;
  void RateGive(int value);

  // ---- Download and hand-over
  void onPressedDownloadOrInstallButton();
  void StartDownload();
  kribble::Routine StartLoading();
  // Writes the file into the data directory, on the disk lane while frames go on; a failure is logged
  // and returned.
  kribble::RoutineOf<kribble::Status> SaveWorldData(std::vector<uint8_t> bytes, std::string extention,
                                                    std::string ItemId);
  // The most an add-on file may have: world templates and HD packs run to gigabytes, but an endless
  // body must not fill the disk.
  uint64_t AddOnBodyLimit = uint64_t{64} << 30;
  // How often a transient failure is tried again before it is shown, and the first pause (doubled
  // each time; the server's Retry-After instead when it sends one).
  static constexpr int kDownloadRetries = 3;
  static constexpr double kFirstRetryPause = 1.0;
  void OnPlayButtonPressed();

  // ---- Skin viewer and export
  void NextSkinLoad();
  void PreviousSkinLoad();
  void LoadSkinWithIndex();
  void LoadSkinDirect(int skinIndex);
  void ExportGallery();


 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void ShowToast(const std::string& text);
  void ShowModel(kribble::SceneObject* chosen, kribble::SceneObject* hideFirst, kribble::SceneObject* hideSecond);
  // ExportGallery's end, once the gallery has written the picture or failed to.
  void GallerySaved(const kribble::Result<std::string>& saved);
  // The download's end: the display back to 0 and a toast; the mode stays not downloaded.
  void FailDownload(const std::shared_ptr<ModDataMain>& mode, const std::string& toast);
  // The download's transfer and commit, awaited by StartLoading and so run within its frames: a
  // transient failure is tried again after a pause, the progress shown meanwhile; the last try's outcome.
  kribble::RoutineOf<kribble::FileDownload> TransferDownload(std::shared_ptr<ModDataMain> mode, std::string path);
  // SaveWorldData's lines after the commit, and the mode marked downloaded or the failure shown.
  void FinishDownload(const std::shared_ptr<ModDataMain>& mode, const kribble::Status& saved);
  // SaveWorldData's lines and its file name check: the target's path, or the refusal.
  kribble::Result<std::string> SaveWorldDataTarget(const std::string& extention, const std::string& ItemId);

  // The last commit of a downloaded file, which a new press waits for before touching the same file.
  kribble::BackgroundTask<kribble::Status> lastCommit_;
};

}  // namespace kribble::app
