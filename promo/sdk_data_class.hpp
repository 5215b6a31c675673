// SdkDataClass: the app's SDK settings, set in the scene and read by the promotion, ad and push code.
#pragma once

#include <string>

namespace FernHollowSdk {

struct SdkDataClass {
  std::string AndroidAppName, iOSAppId;          // general
  std::string AndroidGameId, iOSGameId;          // promotion service
  std::string AndroidAppKey, iOSAppKey;          // ad mediation
  std::string AndroidAdmobAppId, iOSAdmobAppId;  // second ad network
  std::string PushAppId, PrivacyPolicyUrl;       // push
  std::string AndroidBundleId, iOSAppBundleId;   // share
};

}  // namespace FernHollowSdk
