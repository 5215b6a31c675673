/*
 * Binds methods of the app's components to text names in the engine's operation table, so that
 * callers need no component type. The two helpers wrap a method, with or without an int argument,
 * in a function that checks at call time whether the component still exists and logs an error if
 * not. The rating panel's entry is written by hand, because it switches a scene object instead of
 * calling a component's method.
 */
#include "scene/app_operations.hpp"

#include <string>

#include "app/theme_manager.hpp"
#include "app/toast_manager.hpp"
#include "app/uim_anager.hpp"
#include "net/internet_checking_manager.hpp"

namespace kribble {

namespace {

// The table outlives the scene: an operation whose component is gone logs instead of running.
template <class T>
void Add(Engine& engine, const std::string& name, T* component, void (T::*method)()) {
  // The component is held by Ref because it may go before the table does. The engine is a plain
  // pointer and must outlive the calls. The name is copied into the function for the error
  // message.
  Ref<T> target(component);
  Engine* e = &engine;
  engine.operations().Add(name, [e, target, method, name] {
    if (T* t = target.get()) {
      (t->*method)();
    } else {
      e->log().Error(name + ": the component is gone");
    }
  });
}

// The same as Add for a method that takes one int. The value comes with each call, as when a mode
// button passes its index to SelectMode.
template <class T>
void AddWithInt(Engine& engine, const std::string& name, T* component, void (T::*method)(int)) {
  Ref<T> target(component);
  Engine* e = &engine;
  engine.operations().AddWithInt(name, [e, target, method, name](int argument) {
    if (T* t = target.get()) {
      (t->*method)(argument);
    } else {
      e->log().Error(name + ": the component is gone");
    }
  });
}

}  // namespace

// The names must match the text given to the scene's buttons letter for letter; the compiler can't
// catch a mismatch after a rename.
void RegisterAppOperations(Engine& engine, const AppComponents& c) {
  using U = app::UIMAnager;
  app::UIMAnager* u = c.controller;
  AddWithInt(engine, "UIMAnager.SelectMode", u, &U::SelectMode);
  Add(engine, "UIMAnager.GetEnvironmentPath", u, &U::GetEnvironmentPath);
  Add(engine, "UIMAnager.BackFromSkinScreen", u, &U::BackFromSkinScreen);
  Add(engine, "UIMAnager.LaunchMode", u, &U::LaunchMode);
  Add(engine, "UIMAnager.BackModScreen1", u, &U::BackModScreen1);
  Add(engine, "UIMAnager.NextModScreen1", u, &U::NextModScreen1);
  Add(engine, "UIMAnager.BackAbout", u, &U::BackAbout);
  Add(engine, "UIMAnager.NextAbout", u, &U::NextAbout);
  Add(engine, "UIMAnager.BackHowToInstall", u, &U::BackHowToInstall);
  Add(engine, "UIMAnager.NextHowToInstall", u, &U::NextHowToInstall);
  Add(engine, "UIMAnager.BackInstallFile", u, &U::BackInstallFile);
  Add(engine, "UIMAnager.NextInstallFile", u, &U::NextInstallFile);
  Add(engine, "UIMAnager.BackToHome", u, &U::BackToHome);
  Add(engine, "UIMAnager.OnRateButtonPressed", u, &U::OnRateButtonPressed);
  // The cast names the int form of RateGive, so that this form is bound even where the name has
  // overloads.
  AddWithInt(engine, "UIMAnager.RateGive", u, static_cast<void (U::*)(int)>(&U::RateGive));
  Add(engine, "UIMAnager.onPressedDownloadOrInstallButton", u, &U::onPressedDownloadOrInstallButton);
  Add(engine, "UIMAnager.StartDownload", u, &U::StartDownload);
  Add(engine, "UIMAnager.OnPlayButtonPressed", u, &U::OnPlayButtonPressed);
  Add(engine, "UIMAnager.NextSkinLoad", u, &U::NextSkinLoad);
  Add(engine, "UIMAnager.PreviousSkinLoad", u, &U::PreviousSkinLoad);
  Add(engine, "UIMAnager.LoadSkinWithIndex", u, &U::LoadSkinWithIndex);
  AddWithInt(engine, "UIMAnager.LoadSkinDirect", u, &U::LoadSkinDirect);
  Add(engine, "UIMAnager.ExportGallery", u, &U::ExportGallery);

  Add(engine, "ToastManager.ShowNoInternetToast", c.toasts, &app::ToastManager::ShowNoInternetToast);
  Add(engine, "ToastManager.ShowDataLoading", c.toasts, &app::ToastManager::ShowDataLoading);
  Add(engine, "ThemeManager.ChangeTheme", c.theme, &app::ThemeManager::ChangeTheme);
  Add(engine, "InternetCheckingManager.checkInternetWithInterval", c.monitor,
      &InternetCheckingManager::checkInternetWithInterval);
  Add(engine, "InternetCheckingManager.CheckInternet", c.monitor, &InternetCheckingManager::CheckInternet);

  // The rating panel's buttons switch the panel itself, as an editor binding to the object would.
  Ref<SceneObject> panel(c.ratingPanel);
  // The table passes ints, so 0 hides the panel and any other value shows it. If the panel is
  // gone, the call does nothing and logs nothing.
  engine.operations().AddWithInt("RatingPanel.SetActive", [panel](int active) {
    if (panel) panel->SetActive(active != 0);
  });
}

}  // namespace kribble
