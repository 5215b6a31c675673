#include "engine/core/log.hpp"

#include <algorithm>

#include "engine/core/thread_name.hpp"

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
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    NameThisThread("log sinks");
    RunSinks();
  });
}

void Log::RemoveSink(const LogSink* sink) {
  std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
  Drain();
  std::lock_guard lock(mutex_);
  std::erase_if(offFrame_, [sink](const auto& s) { return s.get() == sink; });
}

void Log::Drain() {
  std::unique_lock lock(mutex_);
  if (queue_.empty() && !busy_) return;
  ++waiting_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  --waiting_;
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
  auto room = [&] {
    return queue_.empty() || (queue_.size() < kMaxQueuedEntries && queuedBytes_ + bytes <= kMaxQueuedBytes);
  };
  if (!room()) {
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, room);
    --waiting_;
  }
  queuedBytes_ += bytes;
  const bool wake = queue_.empty();
  queue_.push_back(std::move(entry));
  lock.unlock();
  // Only the sinks' thread waits for an entry, and only for the first of a burst.
  if (wake) changed_.notify_all();
}

void Log::RunSinks() {
  std::unique_lock lock(mutex_);
  bool more = false;  // the burst being written goes on
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // The first entry of a burst: what follows within a while is written with it.
    if (!more) changed_.wait_for(lock, kGather, [this] { return stop_ || waiting_ > 0; });
    if (queue_.empty()) return;  // stopping, with everything written
    LogEntry entry = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= entry.text.size();
    busy_ = true;
    auto sinks = offFrame_;
    const bool last = queue_.empty();
    more = !last;
    const bool waited = waiting_ > 0;
    lock.unlock();
    if (waited) changed_.notify_all();  // room in the queue
    for (auto& sink : sinks) sink->Write(entry);
    // A burst is flushed once it is written, not entry by entry.
    if (last) {
      for (auto& sink : sinks) sink->Flush();
    }
    lock.lock();
    busy_ = false;
    if (waiting_ > 0) changed_.notify_all();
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
