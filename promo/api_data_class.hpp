// APIDataClass: where the promotion service's catalogue is requested.
#pragma once

#include <string>

namespace FernHollowSdk {

struct APIDataClass {
  std::string CrossPromoDataURL;
};

}  // namespace FernHollowSdk
