/*
 * Converts between JSON values and text, with the writer set for single-line output and the reader
 * for strict input whose syntax errors come back as an Error.
 */
#include "push/sdk/json_text.hpp"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace kribble {

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

Result<Json::Value> ParseJsonText(std::string_view text) {
  Json::CharReaderBuilder builder;
  // strictMode writes a whole group of settings, so a setting chosen here has to come after it to
  // hold.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["failIfExtra"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
    return Error{"invalid JSON: " + errors};
  }
  return value;
}

}  // namespace kribble
