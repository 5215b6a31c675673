// ContentReader: typed reads from the content file's TOML tables, keeping the first problem found
// as one line that names the file, the key and the problem.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "engine/ui/color.hpp"

namespace kribble {

class ContentReader {
 public:
  ContentReader(std::string file, std::function<std::string()> demoBaseUrl);

  bool failed() const { return error_.has_value(); }
  const std::string& error() const { return *error_; }
  bool usedDemoServer() const { return demoBase_.has_value(); }
  // Keeps only the first problem.
  void Fail(const std::string& key, const std::string& problem);

  // Every key of the table must be one of the allowed ones.
  void CheckKeys(const toml::table& table, const std::string& prefix, std::initializer_list<std::string_view> allowed);

  const toml::table* Table(const toml::table& parent, std::string_view key, const std::string& prefix, bool required);
  std::optional<std::string> String(const toml::table& t, std::string_view key, const std::string& prefix,
                                    bool required);
  std::optional<double> Number(const toml::table& t, std::string_view key, const std::string& prefix,
                               bool required);
  std::optional<int> Integer(const toml::table& t, std::string_view key, const std::string& prefix, bool required);
  std::optional<bool> Bool(const toml::table& t, std::string_view key, const std::string& prefix, bool required);
  std::optional<std::vector<std::string>> Strings(const toml::table& t, std::string_view key,
                                                  const std::string& prefix, bool required);
  // [r, g, b] or [r, g, b, a], each from 0 to 1.
  std::optional<Color> ColorValue(const toml::table& t, std::string_view key, const std::string& prefix);
  // An address that CheckWebAddress accepts; a leading "{demo}" becomes the demo server's address.
  std::optional<std::string> Address(const toml::table& t, std::string_view key, const std::string& prefix);

  static std::string Join(const std::string& prefix, std::string_view key);

 private:
  // The node at key when it is there and accepted; otherwise nullptr, after a problem "missing"
  // (only when required) or "must be WANTED, is ...".
  const toml::node* Find(const toml::table& t, std::string_view key, const std::string& prefix, bool required,
                         bool (*accepts)(const toml::node&), std::string_view wanted);

  std::string file_;
  std::function<std::string()> demoBaseUrl_;
  std::optional<std::string> demoBase_;
  std::optional<std::string> error_;
};

}  // namespace kribble
