// ItemFile: part of the item schema; nothing reads it.
#pragma once

#include <string>
#include <vector>

#include "app/file_data.hpp"

namespace kribble::app {

struct ItemFile {
  std::string FileURL;
  std::string FilePassword;
  std::vector<FileData> FilesData;
};

}  // namespace kribble::app
