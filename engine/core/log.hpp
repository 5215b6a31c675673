// The log: entries with a level and the game time, fanned out to any number of sinks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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
  Log() = default;
  // Whatever the sinks off the frame still hold is written first.
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // The game time stamped on entries; the engine points this at its clock.
  void SetTimeSource(std::function<float()> now) { now_ = std::move(now); }

  // A sink written by the frame that writes the entry, before the entry goes on.
  void AddSink(std::shared_ptr<LogSink> sink);
  // A sink written on the log's own thread, behind a bounded queue, so that an entry costs the frame
  // a move whatever the sink does with it (escapes, writes, flushes when the queue runs empty). When
  // the queue is full the writer waits: no entry is lost. Entries reach these sinks in order, within
  // kGather of being written (at once when someone waits for them), so that the entry or two of
  // each frame are written and flushed a few frames at a time rather than each on a wake-up of its own.
  void AddSinkOffFrame(std::shared_ptr<LogSink> sink);
  // Either kind; one off the frame has written everything before it goes.
  void RemoveSink(const LogSink* sink);
  // Returns once the sinks off the frame have written, and flushed, every entry written so far.
  void Drain();

  // Bounds of the queue to the sinks off the frame; an entry larger than the bytes still goes, alone.
  static constexpr size_t kMaxQueuedEntries = 4096;
  static constexpr size_t kMaxQueuedBytes = size_t{64} << 20;
  static constexpr std::chrono::milliseconds kGather{50};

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
  void WriteToSinks(LogEntry entry);

  void Enqueue(LogEntry entry);
  void RunSinks();

  std::function<float()> now_;
  std::vector<std::shared_ptr<LogSink>> sinks_;
  bool holding_ = false;
  std::vector<LogEntry> held_;

  // The queue to the sinks off the frame and their thread. `busy`: the thread holds an entry.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LogEntry> queue_;
  size_t queuedBytes_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  int waiting_ = 0;  // Drain calls and writers waiting for room
  std::vector<std::shared_ptr<LogSink>> offFrame_;
  std::thread thread_;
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
