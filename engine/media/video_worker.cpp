/*
 * Decodes one video on its own thread and hands frames and events to the main thread through a
 * shared, mutex-guarded block. The thread queues the first frame together with the prepared event,
 * then fills a ring of three frames and sleeps while it is full; taking a frame wakes it. A
 * failure up to the first frame becomes an error event and ends the thread. Destroying the worker
 * only sets a flag, and the thread stops by itself.
 */
#include "engine/media/video_worker.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/core/owned_threads.hpp"
#include "engine/media/video_decoder.hpp"

namespace kribble {
namespace {
std::atomic<int> running{0};
}  // namespace

// Owned by both the worker and its thread, so either may go first. The mutex guards the sizes,
// looping, ended, events, ring and spare; url is only read once the thread runs, and cancel is
// atomic because the decoder watches it without the lock.
struct VideoWorker::Shared {
  std::string url;
  std::atomic<bool> cancel{false};
  std::atomic<uint64_t> decoded{0};

  std::mutex mutex;
  std::condition_variable wake;
  int outWidth = 0;
  int outHeight = 0;
  bool looping = true;
  bool ended = false;
  std::vector<Event> events;
  // Set with each event, under the mutex: the frames' look for events takes no lock while none came.
  std::atomic<bool> anyEvents{false};
  // Decoded frames waiting to be shown, oldest first, in a ring so that handing over allocates nothing.
  std::array<VideoFrame, kFramesAhead> ring;
  size_t head = 0;
  size_t count = 0;
  // Buffers of shown frames, reused for the next decodes.
  std::vector<VideoFrame> spare;

  void AddEvent(Event event) {
    events.push_back(std::move(event));
    anyEvents.store(true, std::memory_order_release);
  }
  // Needs a free slot, or it overwrites the oldest frame. With head 2 and count 2 the frames sit
  // in slots 2 and 0, and the new one goes to (2 + 2) % 3 = 1.
  void Push(VideoFrame&& frame) {
    ring[(head + count) % kFramesAhead] = std::move(frame);
    ++count;
  }
  VideoFrame Pop() {
    VideoFrame frame = std::move(ring[head]);
    head = (head + 1) % kFramesAhead;
    --count;
    return frame;
  }
  // Drops the buffer once the reserved room is full, so spare never reallocates under the lock.
  void Recycle(VideoFrame&& frame) {
    if (spare.size() < spare.capacity()) spare.push_back(std::move(frame));
  }
};

VideoWorker::VideoWorker(OwnedThreads& threads, std::string url, int outWidth, int outHeight, bool looping)
    : shared_(std::make_shared<Shared>()) {
  shared_->url = std::move(url);
  shared_->outWidth = outWidth;
  shared_->outHeight = outHeight;
  shared_->looping = looping;
  shared_->spare.reserve(kFramesAhead + 2);
  // Counted before the start, since the thread may finish and count itself down before Start
  // returns.
  running.fetch_add(1);
  if (Status started = threads.Start([shared = shared_] { Run(shared); }); !started) {
    running.fetch_sub(1);
    shared_->AddEvent(Event{false, 0, 0, 0, "cannot start the video thread: " + started.error()});
  }
}

VideoWorker::~VideoWorker() {
  {
    // Setting cancel under the mutex keeps the thread from checking its wait condition, missing
    // the flag and then sleeping through the notify.
    std::lock_guard lock(shared_->mutex);
    shared_->cancel = true;
  }
  shared_->wake.notify_all();
}

int VideoWorker::runningThreads() { return running.load(); }

void VideoWorker::Fail(Shared& shared, std::string message) {
  std::lock_guard lock(shared.mutex);
  shared.AddEvent(Event{false, 0, 0, 0, std::move(message)});
}

void VideoWorker::Run(std::shared_ptr<Shared> shared) {
  // Declared before the decoder, so destroyed after it: the count falls once the decoder is gone,
  // on every return path.
  struct Leave {
    ~Leave() { running.fetch_sub(1); }
  } leave;
  Result<std::unique_ptr<VideoDecoder>> opened = VideoDecoder::Open(shared->url, &shared->cancel);
  if (!opened) return Fail(*shared, opened.error());
  Result<double> firstTime = DecodeFirstFrame(*shared, **opened);
  if (!firstTime) return Fail(*shared, firstTime.error());
  DecodeAhead(*shared, **opened, *firstTime);
}

Result<double> VideoWorker::DecodeFirstFrame(Shared& shared, VideoDecoder& decoder) {
  VideoFrame first;
  {
    std::lock_guard lock(shared.mutex);
    first.width = shared.outWidth;
    first.height = shared.outHeight;
  }
  const bool got = TRY(decoder.ReadFrame(first));
  if (!got) return Error{"no frames in video " + shared.url};
  shared.decoded.fetch_add(1, std::memory_order_relaxed);
  const double time = first.time;
  // Frame and event go in under one lock, so a player that takes the prepared event finds the
  // frame with TakeNextFrame.
  std::lock_guard lock(shared.mutex);
  shared.Push(std::move(first));
  shared.AddEvent(Event{true, decoder.width(), decoder.height(), decoder.frameRate(), {}});
  return time;
}

// Keeps kFramesAhead frames decoded until cancelled; at the end of the stream it loops or ends.
void VideoWorker::DecodeAhead(Shared& shared, VideoDecoder& decoder, double lastTime) {
  const double frameDuration = 1.0 / decoder.frameRate();
  double loopOffset = 0;
  // True because DecodeFirstFrame already got a frame. A rewind that yields none ends the stream
  // instead of rewinding for ever.
  bool frameSinceRewind = true;
  while (true) {
    VideoFrame frame;
    if (!TakeFrameSlot(shared, frame)) return;
    Result<bool> got = decoder.ReadFrame(frame);
    if (got && *got) {
      shared.decoded.fetch_add(1, std::memory_order_relaxed);
      frame.time += loopOffset;
      lastTime = frame.time;
      frameSinceRewind = true;
      std::lock_guard lock(shared.mutex);
      shared.Push(std::move(frame));
      continue;
    }
    // The end of the stream (a decoding error mid-stream ends it too: what was shown stays shown).
    bool loop;
    {
      std::lock_guard lock(shared.mutex);
      loop = shared.looping;
      shared.Recycle(std::move(frame));
    }
    if (got && loop && frameSinceRewind && decoder.Rewind().ok()) {
      // At 25 frames a second with a last frame at 9.96, the offset becomes 9.96 + 0.04 = 10.
      // lastTime includes the old offset, so the pass after that starts at 20.
      loopOffset = lastTime + frameDuration;
      frameSinceRewind = false;
      continue;
    }
    std::unique_lock lock(shared.mutex);
    shared.ended = true;
    shared.wake.wait(lock, [&] { return shared.cancel.load(); });
    return;
  }
}

// Waits until a frame may be decoded ahead and readies one (a spare one when there is); false once
// cancelled.
bool VideoWorker::TakeFrameSlot(Shared& shared, VideoFrame& frame) {
  std::unique_lock lock(shared.mutex);
  // Only this thread pushes, so the slot found here is still free after decoding, which runs
  // without the lock.
  shared.wake.wait(lock, [&] { return shared.cancel || shared.count < kFramesAhead; });
  if (shared.cancel) return false;
  if (!shared.spare.empty()) {
    frame = std::move(shared.spare.back());
    shared.spare.pop_back();
  }
  frame.width = shared.outWidth;
  frame.height = shared.outHeight;
  return true;
}

std::optional<VideoWorker::Event> VideoWorker::TakeEvent() {
  if (!shared_->anyEvents.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(shared_->mutex);
  if (shared_->events.empty()) return std::nullopt;
  Event event = std::move(shared_->events.front());
  shared_->events.erase(shared_->events.begin());
  if (shared_->events.empty()) shared_->anyEvents.store(false, std::memory_order_relaxed);
  return event;
}

void VideoWorker::SetLooping(bool looping) {
  std::lock_guard lock(shared_->mutex);
  shared_->looping = looping;
}

void VideoWorker::SetOutputSize(int width, int height) {
  std::lock_guard lock(shared_->mutex);
  shared_->outWidth = width;
  shared_->outHeight = height;
}

const VideoFrame* VideoWorker::TakeDueFrame(double time) {
  bool took = false;
  {
    std::lock_guard lock(shared_->mutex);
    // With time 0.1 and frames at 0.04, 0.08 and 0.12, the first is taken and recycled, 0.08
    // becomes current and 0.12 stays.
    while (shared_->count > 0 && shared_->ring[shared_->head].time <= time) {
      if (hasCurrent_) shared_->Recycle(std::move(current_));
      current_ = shared_->Pop();
      hasCurrent_ = true;
      took = true;
    }
  }
  if (took) shared_->wake.notify_one();
  return took ? &current_ : nullptr;
}

const VideoFrame* VideoWorker::TakeNextFrame() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->count == 0) return nullptr;
    if (hasCurrent_) shared_->Recycle(std::move(current_));
    current_ = shared_->Pop();
    hasCurrent_ = true;
  }
  shared_->wake.notify_one();
  return &current_;
}

uint64_t VideoWorker::decodedFrames() const { return shared_->decoded.load(std::memory_order_relaxed); }

bool VideoWorker::finished() const {
  std::lock_guard lock(shared_->mutex);
  // The stream can end while decoded frames still wait, so the ring must be empty too.
  return shared_->ended && shared_->count == 0;
}

}  // namespace kribble
