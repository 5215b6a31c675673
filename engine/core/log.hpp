// The log: entries with a level and the game time, fanned out to any number of sinks.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kribble {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  float time;  // game clock when written
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogEntry& entry) = 0;
  // Called at the end of every frame: a buffering sink writes out what it holds.
  virtual void Flush() {}
};

class Log {
 public:
  // The game time stamped on entries; the engine points this at its clock.
  void SetTimeSource(std::function<float()> now) { now_ = std::move(now); }

  void AddSink(std::shared_ptr<LogSink> sink);
  void RemoveSink(const LogSink* sink);

  void Write(LogLevel level, std::string text);
  void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
  void Flush();

  // From Hold until ReleaseHeld, entries are kept instead of written; ReleaseHeld hands them, in
  // order, to every sink attached by then. Start-up holds the log until all its sinks are there, so
  // that a sink that can only be made late (the driver's standard output) misses nothing.
  void Hold() { holding_ = true; }
  void ReleaseHeld();

 private:
  void WriteToSinks(const LogEntry& entry);

  std::function<float()> now_;
  std::vector<std::shared_ptr<LogSink>> sinks_;
  bool holding_ = false;
  std::vector<LogEntry> held_;
};

// Human-readable lines on standard error.
class ConsoleLogSink final : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
};

// Keeps every entry in memory; for tests.
class CaptureLogSink final : public LogSink {
 public:
  void Write(const LogEntry& entry) override { entries.push_back(entry); }
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view text) const;
  void Clear() { entries.clear(); }
  std::vector<LogEntry> entries;
};

}  // namespace kribble
