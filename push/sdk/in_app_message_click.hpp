// InAppMessageClick: a click in an in-app message shown by the push SDK.
#pragma once

#include <string>

namespace kribble {

struct InAppMessageClick {
  std::string clickName;
  std::string clickUrl;
  bool firstClick = false;
  bool closesMessage = false;
};

}  // namespace kribble
