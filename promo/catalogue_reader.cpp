/*
 * Turns the JSON text of a catalogue reply into catalogue structures, or into one error that says
 * what was wrong. Blank text ends early; other text passes a token check, is parsed by jsoncpp
 * into a tree, and is then mapped field by field. The mapper goes back to the reply's own
 * characters for numbers and booleans, so the reply text must stay alive and line up with the
 * tree's offsets until mapping ends. The first unusable value refuses the whole reply, so no
 * partly filled catalogue is returned.
 */
#include "promo/catalogue_reader.hpp"

#include <exception>
#include <memory>
#include <optional>

#include <json/json.h>

#include "promo/json_token_check.hpp"

namespace FernHollowSdk {

namespace {

using kribble::Error;
using kribble::Result;

// Folds ASCII letters only, whatever the locale; other bytes must be equal as they stand.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The member of an object by its exact key, else the first one (in document order) whose key differs
// only in letter case; null when there is none.
const Json::Value* FindMember(const Json::Value& object, std::string_view key) {
  if (const Json::Value* exact = object.find(key.data(), key.data() + key.size())) return exact;
  const Json::Value* best = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!EqualsIgnoringCase(it.name(), key)) continue;
    // jsoncpp walks an object's members in key order, not document order, so the source offsets
    // decide. With "Status" written before "STATUS", the walk meets "STATUS" first, yet "Status"
    // wins by its smaller offset.
    if (!best || it->getOffsetStart() < best->getOffsetStart()) best = &*it;
  }
  return best;
}

std::string TypeName(const Json::Value& v) {
  switch (v.type()) {
    case Json::nullValue: return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: return "a number";
    case Json::stringValue: return "a string";
    case Json::booleanValue: return "a boolean";
    case Json::arrayValue: return "an array";
    case Json::objectValue: return "an object";
  }
  return "a value";
}

// Reads typed values out of the parsed tree. It keeps a view of the source text, not a copy, so
// that text must outlive it.
class Mapper {
 public:
  explicit Mapper(std::string_view source) : source_(source) {}

  // A text field: strings as they are, numbers and booleans as written in the source, null as absent.
  Result<std::optional<std::string>> Text(const Json::Value& object, std::string_view key) const {
    const Json::Value* v = FindMember(object, key);
    if (!v || v->isNull()) return std::optional<std::string>{};
    if (v->isString()) {
      const char* begin = nullptr;
      const char* end = nullptr;
      // The begin and end pointers keep a string whole even when it holds an escaped NUL.
      v->getString(&begin, &end);
      return std::optional<std::string>(std::string(begin, end));
    }
    // The source spelling survives: 1.50 stays "1.50", and a long id is not rounded through a
    // double.
    if (v->isNumeric() || v->isBool()) return std::optional<std::string>(RawText(*v));
    return Error{"\"" + std::string(key) + "\" must be a string, not " + TypeName(*v)};
  }

  // An absent status is false, but an explicit null is an error. For numbers, 0 and 0.0 are false
  // and 2 is true; for strings, "TRUE" is accepted and "1" is not.
  Result<bool> Status(const Json::Value& object) const {
    const Json::Value* v = FindMember(object, "status");
    if (!v) return false;
    if (v->isBool()) return v->asBool();
    if (v->isNumeric()) return RawIsZero(*v) ? false : true;
    if (v->isString()) {
      const std::string s = v->asString();
      if (EqualsIgnoringCase(s, "true")) return true;
      if (EqualsIgnoringCase(s, "false")) return false;
      return Error{"\"status\" cannot be read as a boolean: \"" + s + "\""};
    }
    return Error{"\"status\" cannot be read as a boolean: " + TypeName(*v)};
  }

 private:
  // Offsets count bytes from the start of the parsed text, so a copy handed to the parser must
  // keep each value at its position in the source. A range that does not fit the source falls back
  // to jsoncpp's own text.
  std::string RawText(const Json::Value& v) const {
    const auto start = static_cast<size_t>(v.getOffsetStart());
    const auto limit = static_cast<size_t>(v.getOffsetLimit());
    if (limit <= start || limit > source_.size()) return v.asString();
    return std::string(source_.substr(start, limit - start));
  }

  // Exact for every number as written (a value too large for a double is still not zero).
  bool RawIsZero(const Json::Value& v) const {
    for (char c : RawText(v)) {
      // Exponent digits do not decide zero: 0e5 is zero, while 1e-400 is not, though a double
      // would round it to zero.
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
    return true;
  }

  std::string_view source_;
};

struct TextField {
  const char* key;
  std::optional<std::string> FHCrossPromoAsset::*field;
};

// Each row ties a JSON key to the member it fills, so a new text field needs a row here. Row order
// decides which bad field of an entry is reported.
constexpr TextField kEntryFields[] = {
    {"id", &FHCrossPromoAsset::id},
    {"cat_id", &FHCrossPromoAsset::cat_id},
    {"appname", &FHCrossPromoAsset::appname},
    {"appstoreid", &FHCrossPromoAsset::appstoreid},
    {"appiconname", &FHCrossPromoAsset::appiconname},
    {"appiconurl", &FHCrossPromoAsset::appiconurl},
    {"appbannername", &FHCrossPromoAsset::appbannername},
    {"appbannerurl", &FHCrossPromoAsset::appbannerurl},
    {"appdownloads", &FHCrossPromoAsset::appdownloads},
    {"appbannervideourl", &FHCrossPromoAsset::appbannervideourl},
    {"appvideoname", &FHCrossPromoAsset::appvideoname},
    {"appvideourl", &FHCrossPromoAsset::appvideourl},
    {"appvideotype", &FHCrossPromoAsset::appvideotype},
    {"appdescription", &FHCrossPromoAsset::appdescription},
    {"appstoreindex", &FHCrossPromoAsset::appstoreindex},
    {"device_type", &FHCrossPromoAsset::device_type},
    {"created_at", &FHCrossPromoAsset::created_at},
    {"is_active", &FHCrossPromoAsset::is_active},
    {"cat_name", &FHCrossPromoAsset::cat_name},
};

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// jsoncpp writes "* Line 1, Column 4\n  Extra non-whitespace ..." lines; the log wants one line.
std::string OneLine(const std::string& errors) {
  std::string out;
  bool space = false;
  for (char c : errors) {
    if (c == '\n' || c == ' ') {
      // A gap is written only once a further character follows, so leading and trailing blanks
      // vanish and a run becomes one space: "A\n  B\n" gives "A B".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

Result<Json::Value> Parse(std::string_view json) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  builder["allowTrailingCommas"] = false;
  // A bare null or scalar root gets through the parser, so that ReadCatalogue can take null as
  // empty and name any other wrong type itself.
  builder["strictRoot"] = false;
  builder["allowDroppedNullPlaceholders"] = false;
  builder["allowNumericKeys"] = false;
  builder["allowSingleQuotes"] = false;
  builder["failIfExtra"] = true;
  // A repeated key is accepted, and its later value replaces the earlier one.
  builder["rejectDupKeys"] = false;
  builder["allowSpecialFloats"] = false;
  builder["skipBom"] = false;
  builder["stackLimit"] = kCatalogueDepthLimit;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // Syntax errors come back through the errors string, but jsoncpp throws when nesting passes the
  // stack limit; both become an ordinary error here.
  try {
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
      return Error{"unreadable catalogue: " + OneLine(errors)};
    }
  } catch (const std::exception& e) {
    return Error{std::string("unreadable catalogue: ") + e.what()};
  }
  return root;
}

}  // namespace

Result<FHCrossPromoAssetRoot> ReadCatalogue(std::string_view json) {
  FHCrossPromoAssetRoot catalogue;
  if (IsBlank(json)) return catalogue;
  auto checked = CheckJsonTokens(json);
  if (!checked) return Error{"unreadable catalogue: " + checked.error()};
  // Numbers out of a double's range are parsed from a copy; their text still comes from `json`.
  Json::Value root = TRY(Parse(*checked ? std::string_view(**checked) : json));
  if (root.isNull()) return catalogue;
  if (!root.isObject()) return Error{"unreadable catalogue: the reply is " + TypeName(root) + ", not an object"};

  // Built on the reply itself even when a copy was parsed, so an out-of-range number keeps its
  // written form.
  const Mapper map(json);
  auto status = map.Status(root);
  if (!status) return Error{"unreadable catalogue: " + status.error()};
  catalogue.status = *status;
  auto message = map.Text(root, "message");
  if (!message) return Error{"unreadable catalogue: " + message.error()};
  catalogue.message = std::move(*message);

  // Found in root, which is not const: each entry's tree is freed once mapped, so the catalogue grows
  // into the memory the tree gives back instead of beside it.
  auto* data = const_cast<Json::Value*>(FindMember(root, "data"));
  // Without entries the reply is still a catalogue, with its status and message kept.
  if (!data || data->isNull()) return catalogue;
  if (!data->isArray()) return Error{"unreadable catalogue: \"data\" must be an array, not " + TypeName(*data)};
  catalogue.data.reserve(data->size());
  for (Json::ArrayIndex i = 0; i < data->size(); ++i) {
    Json::Value& element = (*data)[i];
    if (!element.isObject()) {
      // Entry numbers in errors count from zero: the third entry is "entry 2".
      return Error{"unreadable catalogue: entry " + std::to_string(i) + " is " + TypeName(element) +
                   ", not an object"};
    }
    auto entry = std::make_shared<FHCrossPromoAsset>();
    for (const TextField& f : kEntryFields) {
      auto value = map.Text(element, f.key);
      if (!value) return Error{"unreadable catalogue: entry " + std::to_string(i) + ": " + value.error()};
      (*entry).*(f.field) = std::move(*value);
    }
    // Assigning null instead of removing the element leaves the array's size and later indexes
    // unchanged. It has to follow the field loop, which still reads this element.
    element = Json::Value();
    catalogue.data.push_back(std::move(entry));
  }
  return catalogue;
}

}  // namespace FernHollowSdk
