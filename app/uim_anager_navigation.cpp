// UIMAnager: the navigation between screens; each operation only switches objects, in this order.
#include "app/uim_anager.hpp"

namespace kribble::app {

namespace {

// Moves the user along a fixed chain: skin selection, ModScreen1, about, how to install, install,
// how to play. No history is kept: each step names the screens it switches, so a new screen means
// changing both neighbours' methods. Unset references are skipped.
void Show(const kribble::Ref<kribble::SceneObject>& object) {
  if (object) object->SetActive(true);
}

void Hide(const kribble::Ref<kribble::SceneObject>& object) {
  if (object) object->SetActive(false);
}

}  // namespace

void UIMAnager::BackFromSkinScreen() {
  Hide(MainCharacterObject);
  Hide(SkinSelectionScreen);
  Show(HomeScreen);
}

void UIMAnager::LaunchMode() {
  Hide(MainCharacterObject);
  Hide(SkinSelectionScreen);
  Show(ModScreen1);
}

void UIMAnager::BackModScreen1() {
  Show(MainCharacterObject);
  Show(SkinSelectionScreen);
  Hide(ModScreen1);
}

void UIMAnager::NextModScreen1() {
  Show(AboutScreen);
  Hide(ModScreen1);
}

void UIMAnager::BackAbout() {
  Hide(AboutScreen);
  Show(ModScreen1);
}

void UIMAnager::NextAbout() {
  Hide(AboutScreen);
  Show(HowToInstallScreen);
}

void UIMAnager::BackHowToInstall() {
  Show(AboutScreen);
  Hide(HowToInstallScreen);
}

void UIMAnager::NextHowToInstall() {
  Show(InstallScreen);
  Hide(HowToInstallScreen);
}

void UIMAnager::BackInstallFile() {
  Show(HowToInstallScreen);
  Hide(InstallScreen);
}

void UIMAnager::NextInstallFile() {
  Hide(InstallScreen);
  Show(HowToPlayScreen);
}

// Hides all five screens after skin selection, so it works from whichever is showing; the
// character and skin selection are left alone, as LaunchMode has already hidden them on the way
// in.
void UIMAnager::BackToHome() {
  Hide(AboutScreen);
  Hide(ModScreen1);
  Hide(HowToInstallScreen);
  Hide(HowToPlayScreen);
  Hide(InstallScreen);
  Show(HomeScreen);
}

}  // namespace kribble::app
