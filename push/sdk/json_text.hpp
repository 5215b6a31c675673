// JsonText: the compact JSON text of a value, as log lines and request bodies use it.
#pragma once

#include <json/value.h>

#include <string>

#include "engine/core/result.hpp"

namespace kribble {

// One line, no spaces, UTF-8 kept as it is.
std::string JsonText(const Json::Value& value);
// Parses JSON text strictly (one value, nothing after it); the error says where it went wrong.
Result<Json::Value> ParseJsonText(std::string_view text);

}  // namespace kribble
