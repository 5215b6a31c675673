// OpenUrlWithSystem: hands an address to the platform's open-URL service without waiting for it.
#pragma once

#include <string>

namespace kribble {
class Engine;
}

namespace FernHollowSdk {

// A refusal or failure of the service is logged as a warning and otherwise ignored.
void OpenUrlWithSystem(kribble::Engine& engine, const std::string& url);

}  // namespace FernHollowSdk
