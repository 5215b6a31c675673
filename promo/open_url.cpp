/*
 * Passes an address to the platform's URL opener, looked up on each call; a missing opener or a
 * failed open reaches only the log, not the caller.
 */
#include "promo/open_url.hpp"

#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"

namespace FernHollowSdk {

void OpenUrlWithSystem(kribble::Engine& engine, const std::string& url) {
  auto* platform = engine.Find<kribble::Platform>();
  if (!platform || !platform->urls) {
    engine.log().Error("no URL opener on this platform");
    return;
  }
  kribble::Status opened = platform->urls->OpenUrl(url);
  if (!opened) engine.log().Warning("could not open " + url + ": " + opened.error());
}

}  // namespace FernHollowSdk
