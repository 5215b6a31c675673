/*
 * Names, writes and reads back the two files of an unfinished download: the data and a small text
 * file describing it. WriteInfo formats the description that ReadInfo later parses, and the parser
 * accepts only the exact layout the formatter produces. Anything doubtful reads as nothing, so a
 * caller sees either a complete description or none.
 */
#include "engine/storage/partial_download.hpp"

#include <unistd.h>

#include <charconv>
#include <vector>

#include "engine/storage/storage.hpp"

namespace kribble::partial_download {
namespace {

constexpr std::string_view kDataSuffix = ".part";
constexpr std::string_view kInfoSuffix = ".part-info";
constexpr std::string_view kInfoHeader = "kribble partial download 1";
constexpr uint64_t kMaxInfoBytes = 64 * 1024;

// "/a/b.zip" with ".part" becomes "/a/.b.zip.part", and a bare "b.zip" becomes ".b.zip.part".
// Staying in the target's directory keeps the partial on the same path prefix.
std::string Beside(const std::string& target, std::string_view suffix) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return directory + "." + name + std::string(suffix);
}

// Undoes Beside for a bare file name: ".b.zip.part" has 11 characters, so 11 - 1 - 5 = 5 are taken
// from position 1, giving "b.zip". The size test refuses "..part", whose target name would be
// empty.
std::optional<std::string> TargetOf(std::string_view fileName, std::string_view suffix) {
  if (fileName.size() <= 1 + suffix.size() || fileName.front() != '.' || !fileName.ends_with(suffix)) {
    return std::nullopt;
  }
  return std::string(fileName.substr(1, fileName.size() - 1 - suffix.size()));
}

// A value stays on its line: no line breaks, no NUL.
bool IsOneLine(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

}  // namespace

std::string DataPath(const std::string& target) { return Beside(target, kDataSuffix); }
std::string InfoPath(const std::string& target) { return Beside(target, kInfoSuffix); }
std::optional<std::string> TargetOfDataName(std::string_view fileName) { return TargetOf(fileName, kDataSuffix); }
std::optional<std::string> TargetOfInfoName(std::string_view fileName) { return TargetOf(fileName, kInfoSuffix); }

// The closing "end" line lets ParseInfo tell a complete text from one cut off at a line break.
std::string FormatInfo(const PartialInfo& info) {
  return std::string(kInfoHeader) + "\naddress " + info.address + "\nlength " + std::to_string(info.length) +
         "\netag " + info.etag + "\nlast-modified " + info.lastModified + "\nend\n";
}

std::optional<PartialInfo> ParseInfo(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 6 || lines[0] != kInfoHeader || lines[5] != "end") return std::nullopt;
  // The space after the key is required even when the value is empty: "etag " gives an empty
  // value, while "etag" alone is refused.
  auto field = [&](size_t i, std::string_view key) -> std::optional<std::string_view> {
    if (!lines[i].starts_with(key) || lines[i].size() < key.size() + 1 || lines[i][key.size()] != ' ') {
      return std::nullopt;
    }
    return lines[i].substr(key.size() + 1);
  };
  auto address = field(1, "address");
  auto length = field(2, "length");
  auto etag = field(3, "etag");
  auto lastModified = field(4, "last-modified");
  if (!address || !length || !etag || !lastModified || address->empty()) return std::nullopt;
  PartialInfo info;
  const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), info.length);
  // The number must fill the line: "12x" stops before the x, "-1" does not parse as unsigned, and
  // a value beyond 64 bits reports an error.
  if (error != std::errc() || end != length->data() + length->size() || info.length == 0) return std::nullopt;
  info.address = std::string(*address);
  info.etag = std::string(*etag);
  info.lastModified = std::string(*lastModified);
  // Without an ETag or a Last-Modified there is nothing to compare with the server's version, so
  // the partial could not be continued reliably.
  if (info.validator().empty()) return std::nullopt;
  return info;
}

std::optional<PartialInfo> ReadInfo(const std::string& target) {
  // A side file is a few short lines; a huge one is not read at all.
  auto bytes = Storage::ReadAll(InfoPath(target), kMaxInfoBytes);
  if (!bytes) return std::nullopt;
  return ParseInfo(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

Status WriteInfo(const std::string& target, const PartialInfo& info) {
  // The format has no escaping, so a line break inside a value would shift the lines that
  // ParseInfo finds by position.
  if (!IsOneLine(info.address) || !IsOneLine(info.etag) || !IsOneLine(info.lastModified)) {
    return Error{"a validator or address spans lines"};
  }
  return Storage::WriteAll(InfoPath(target), FormatInfo(info));
}

// The description goes first: if the process stops in between, the data is left without one and
// ReadInfo returns nothing.
void Remove(const std::string& target) {
  ::unlink(InfoPath(target).c_str());
  ::unlink(DataPath(target).c_str());
}

}  // namespace kribble::partial_download
