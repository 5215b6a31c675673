// Form encoding: fields as an application/x-www-form-urlencoded body (UTF-8 bytes, space as '+').
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kribble {

// One name or value: letters, digits and "*-._" stay, a space becomes '+', every other byte %XX.
std::string EncodeFormComponent(std::string_view text);
// "name=value&name=value" in the order given.
std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace kribble
