// FernHollow: the SDK's empty marker class; nothing creates it.
#pragma once

namespace FernHollowSdk {

class FernHollow {};

}  // namespace FernHollowSdk
