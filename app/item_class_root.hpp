// ItemClassRoot: the downloadable add-on file of one mode.
#pragma once

#include <optional>
#include <string>

namespace kribble::app {

struct ItemClassRoot {
  std::string ItemId;  // base name of the stored file
  std::string ItemName;
  std::string ItemImageURL;
  std::string ItemCreditsDetails;
  std::string ItemFilesURL;   // absolute http(s) address of the file
  std::string ItemExtention;  // leading dot included; the stored name is ItemId + ItemExtention
  bool isAvailable = false;
  // Lower-case hex SHA-256 of the file; when set, a body that does not match is not stored.
  std::optional<std::string> sha256;
};

}  // namespace kribble::app
