// FHBannerDetails: one entry of the more-apps list: the app's name, description, downloads, icon
// and its two store buttons.
#pragma once

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"

namespace FernHollowSdk {

class FHBannerDetails final : public kribble::ComponentOf<FHBannerDetails, kribble::Component> {
 public:
  static constexpr const char* kTypeName = "FHBannerDetails";

  kribble::Ref<kribble::Text> gameNameText;
  kribble::Ref<kribble::Text> gameDescriptionText;
  kribble::Ref<kribble::Text> gameDownloadsText;
  kribble::Ref<kribble::RawImage> image;
  kribble::Ref<kribble::Button> PlayButton;
  kribble::Ref<kribble::Button> BannerButton;

};

}  // namespace FernHollowSdk
