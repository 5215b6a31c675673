/*
 * Fetches typed values from parsed TOML tables and records what is wrong with them. Most getters
 * share one lookup that tests presence and type, then add their own range checks. They return
 * nothing both for an absent optional key and for a refused value, so callers must ask failed() to
 * know whether the load can go on. Only the first problem is kept, which lets a caller read on
 * after one and still report the earliest.
 */
#include "scene/content_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/printable_text.hpp"
#include "engine/web/address_policy.hpp"

namespace kribble {

namespace {

// Words the type to fit after "is" in a message. The default covers TOML's separate date, time and
// date-time types.
std::string_view TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "a boolean";
    default: return "a date or time";
  }
}

}  // namespace

ContentReader::ContentReader(std::string file, std::function<std::string()> demoBaseUrl)
    : file_(std::move(file)), demoBaseUrl_(std::move(demoBaseUrl)) {}

// Builds the dotted name shown in errors: "modes[0]" and "ItemData" give "modes[0].ItemData",
// while an empty prefix, used for the root, gives the key alone.
std::string ContentReader::Join(const std::string& prefix, std::string_view key) {
  return prefix.empty() ? std::string(key) : prefix + "." + std::string(key);
}

void ContentReader::Fail(const std::string& key, const std::string& problem) {
  // Later problems are dropped, since they may only follow from the first.
  if (!error_) error_ = PrintableText(file_ + ": " + key + ": " + problem);
}

void ContentReader::CheckKeys(const toml::table& table, const std::string& prefix,
                              std::initializer_list<std::string_view> allowed) {
  // toml++ keeps the keys of a table sorted, so of several unknown keys the first in that order is
  // reported, not the first in the file.
  for (const auto& [key, node] : table) {
    if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end())
      Fail(Join(prefix, key.str()), "unknown key");
  }
}

// The type test is a plain function pointer, so the lambdas passed in must not capture anything. A
// null result means absent or refused; an absent key is a problem only when required is set.
const toml::node* ContentReader::Find(const toml::table& t, std::string_view key, const std::string& prefix,
                                      bool required, bool (*accepts)(const toml::node&), std::string_view wanted) {
  const toml::node* node = t.get(key);
  if (!node) {
    if (required) Fail(Join(prefix, key), "missing");
    return nullptr;
  }
  if (!accepts(*node)) {
    Fail(Join(prefix, key), "must be " + std::string(wanted) + ", is " + std::string(TypeName(*node)));
    return nullptr;
  }
  return node;
}

const toml::table* ContentReader::Table(const toml::table& parent, std::string_view key, const std::string& prefix,
                                        bool required) {
  const toml::node* node =
      Find(parent, key, prefix, required, [](const toml::node& n) { return n.is_table(); }, "a table");
  return node ? node->as_table() : nullptr;
}

std::optional<std::string> ContentReader::String(const toml::table& t, std::string_view key,
                                                 const std::string& prefix, bool required) {
  const toml::node* node = Find(t, key, prefix, required, [](const toml::node& n) { return n.is_string(); }, "a string");
  if (!node) return std::nullopt;
  return node->as_string()->get();
}

std::optional<double> ContentReader::Number(const toml::table& t, std::string_view key, const std::string& prefix,
                                            bool required) {
  const toml::node* node = Find(t, key, prefix, required, [](const toml::node& n) { return n.is_number(); }, "a number");
  if (!node) return std::nullopt;
  // A whole number is welcome where a fraction is allowed: 3 is read as 3.0.
  if (node->is_integer()) return static_cast<double>(node->as_integer()->get());
  double value = node->as_floating_point()->get();
  // TOML can write inf and nan as numbers, and callers compare the result with limits, so both are
  // refused here.
  if (!std::isfinite(value)) {
    Fail(Join(prefix, key), "must be a finite number");
    return std::nullopt;
  }
  return value;
}

std::optional<int> ContentReader::Integer(const toml::table& t, std::string_view key, const std::string& prefix,
                                          bool required) {
  const toml::node* node =
      Find(t, key, prefix, required, [](const toml::node& n) { return n.is_integer(); }, "an integer");
  if (!node) return std::nullopt;
  int64_t value = node->as_integer()->get();
  // TOML integers have 64 bits, so the range is tested before the cast: 2147483647 passes and
  // 2147483648 is refused.
  if (value < INT32_MIN || value > INT32_MAX) {
    Fail(Join(prefix, key), "is out of range");
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<bool> ContentReader::Bool(const toml::table& t, std::string_view key, const std::string& prefix,
                                        bool required) {
  const toml::node* node =
      Find(t, key, prefix, required, [](const toml::node& n) { return n.is_boolean(); }, "true or false");
  if (!node) return std::nullopt;
  return node->as_boolean()->get();
}

std::optional<std::vector<std::string>> ContentReader::Strings(const toml::table& t, std::string_view key,
                                                               const std::string& prefix, bool required) {
  const toml::node* node =
      Find(t, key, prefix, required, [](const toml::node& n) { return n.is_array(); }, "an array of strings");
  if (!node) return std::nullopt;
  const toml::array& array = *node->as_array();
  std::vector<std::string> values;
  // One item of another type refuses the whole list. An empty array passes and gives an empty
  // list, so a minimum count is up to the caller.
  for (size_t i = 0; i < array.size(); ++i) {
    const toml::node& item = *array.get(i);
    if (!item.is_string()) {
      Fail(Join(prefix, key) + "[" + std::to_string(i) + "]", "must be a string, is " + std::string(TypeName(item)));
      return std::nullopt;
    }
    values.push_back(item.as_string()->get());
  }
  return values;
}

std::optional<Color> ContentReader::ColorValue(const toml::table& t, std::string_view key,
                                               const std::string& prefix) {
  // Does not use Find, because a wrong type and a wrong number of parts get the same message. The
  // key is required.
  const toml::node* node = t.get(key);
  const std::string name = Join(prefix, key);
  if (!node) {
    Fail(name, "missing");
    return std::nullopt;
  }
  const toml::array* array = node->as_array();
  if (!array || (array->size() != 3 && array->size() != 4)) {
    Fail(name, "must be [r, g, b] or [r, g, b, a] with numbers from 0 to 1");
    return std::nullopt;
  }
  // The last part is the alpha, opaque unless given: [1, 0.5, 0] becomes 1, 0.5, 0, 1.
  float parts[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < array->size(); ++i) {
    const toml::node& item = *array->get(i);
    double value = 0;
    if (item.is_integer()) {
      value = static_cast<double>(item.as_integer()->get());
    } else if (item.is_floating_point()) {
      value = item.as_floating_point()->get();
    } else {
      Fail(name, "must be [r, g, b] or [r, g, b, a] with numbers from 0 to 1");
      return std::nullopt;
    }
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(value >= 0 && value <= 1)) {
      Fail(name + "[" + std::to_string(i) + "]", "must be from 0 to 1");
      return std::nullopt;
    }
    parts[i] = static_cast<float>(value);
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<std::string> ContentReader::Address(const toml::table& t, std::string_view key,
                                                  const std::string& prefix) {
  // An address is required wherever it is read, hence no parameter for it.
  std::optional<std::string> value = String(t, key, prefix, true);
  if (!value) return std::nullopt;
  constexpr std::string_view kDemo = "{demo}";
  if (value->starts_with(kDemo)) {
    // The base is asked for at the first {demo} address and then kept, so all such addresses in a
    // file get the same one.
    if (!demoBase_) {
      if (!demoBaseUrl_) {
        Fail(Join(prefix, key), "a {demo} address needs the demo server, which is not available here");
        return std::nullopt;
      }
      demoBase_ = demoBaseUrl_();
    }
    *value = *demoBase_ + value->substr(kDemo.size());
  }
  // Tests the address after {demo} is replaced, so an expanded address meets the same rules as one
  // written out in full.
  if (Status allowed = CheckWebAddress(*value); !allowed) {
    Fail(Join(prefix, key), "must be an absolute http or https address, is \"" + *value + "\": " + allowed.error());
    return std::nullopt;
  }
  return value;
}

}  // namespace kribble
