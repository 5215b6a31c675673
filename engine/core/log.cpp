#include "engine/core/log.hpp"

#include <algorithm>

namespace kribble {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::AddSink(std::shared_ptr<LogSink> sink) { sinks_.push_back(std::move(sink)); }

void Log::RemoveSink(const LogSink* sink) {
  std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
}

void Log::Write(LogLevel level, std::string text) {
  LogEntry entry{level, now_ ? now_() : 0.0f, std::move(text)};
  if (holding_) {
    held_.push_back(std::move(entry));
    return;
  }
  WriteToSinks(entry);
}

void Log::WriteToSinks(const LogEntry& entry) {
  // A sink may add or remove sinks while writing; walk a copy.
  auto sinks = sinks_;
  for (auto& sink : sinks) sink->Write(entry);
}

void Log::ReleaseHeld() {
  holding_ = false;
  std::vector<LogEntry> held = std::move(held_);
  held_.clear();
  for (const LogEntry& entry : held) WriteToSinks(entry);
}

void Log::Flush() {
  for (auto& sink : sinks_) sink->Flush();
}

void ConsoleLogSink::Write(const LogEntry& entry) {
  std::fprintf(stderr, "[%9.3f] %-7s %s\n", static_cast<double>(entry.time),
               std::string(LogLevelName(entry.level)).c_str(), entry.text.c_str());
}

std::vector<std::string> CaptureLogSink::Texts() const {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (const auto& e : entries) texts.push_back(e.text);
  return texts;
}

bool CaptureLogSink::Contains(std::string_view text) const {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

}  // namespace kribble
