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

Log::~Log() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Log::AddSink(std::shared_ptr<LogSink> sink) { sinks_.push_back(std::move(sink)); }

void Log::AddSinkOffFrame(std::shared_ptr<LogSink> sink) {
  Drain();
  std::lock_guard lock(mutex_);
  offFrame_.push_back(std::move(sink));
  if (!thread_.joinable()) thread_ = std::thread([this] { RunSinks(); });
}

void Log::RemoveSink(const LogSink* sink) {
  std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
  Drain();
  std::lock_guard lock(mutex_);
  std::erase_if(offFrame_, [sink](const auto& s) { return s.get() == sink; });
}

void Log::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void Log::Write(LogLevel level, std::string text) {
  LogEntry entry{level, now_ ? now_() : 0.0f, std::move(text)};
  if (holding_) {
    held_.push_back(std::move(entry));
    return;
  }
  WriteToSinks(std::move(entry));
}

void Log::WriteToSinks(LogEntry entry) {
  // A sink may add or remove sinks while writing; walk a copy.
  auto sinks = sinks_;
  for (auto& sink : sinks) sink->Write(entry);
  Enqueue(std::move(entry));
}

void Log::Enqueue(LogEntry entry) {
  std::unique_lock lock(mutex_);
  if (offFrame_.empty()) return;
  const size_t bytes = entry.text.size();
  changed_.wait(lock, [&] {
    return queue_.empty() || (queue_.size() < kMaxQueuedEntries && queuedBytes_ + bytes <= kMaxQueuedBytes);
  });
  queuedBytes_ += bytes;
  queue_.push_back(std::move(entry));
  lock.unlock();
  changed_.notify_all();
}

void Log::RunSinks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with everything written
    LogEntry entry = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= entry.text.size();
    busy_ = true;
    auto sinks = offFrame_;
    const bool last = queue_.empty();
    lock.unlock();
    changed_.notify_all();  // room in the queue
    for (auto& sink : sinks) sink->Write(entry);
    // A burst is flushed once it is written, not entry by entry.
    if (last) {
      for (auto& sink : sinks) sink->Flush();
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void Log::ReleaseHeld() {
  holding_ = false;
  std::vector<LogEntry> held = std::move(held_);
  held_.clear();
  for (LogEntry& entry : held) WriteToSinks(std::move(entry));
}

void Log::Flush() {
  // The sinks off the frame flush themselves whenever their queue runs empty.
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
