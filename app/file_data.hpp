// FileData: part of the item schema; nothing reads it.
#pragma once

#include <string>

namespace kribble::app {

struct FileData {
  std::string StartURL;
  std::string DestinationURL;
};

}  // namespace kribble::app
