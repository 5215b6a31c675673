// FileData: part of the item schema; nothing reads it.
#pragma once

#include <string>

struct FileData {
  std::string StartURL;
  std::string DestinationURL;
};
