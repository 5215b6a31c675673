/*
 * Builds a Platform whose services report accepted calls through one event callback instead of
 * acting on the system, except that the gallery saves real files. Each service holds its own copy
 * of the callback. The network and the pinger also share one RecordingPlatformControl with the
 * caller, so a change made through that handle shows in their next answers.
 */
#include "engine/platform/recording_platform.hpp"

#include "engine/platform/picture_gallery.hpp"
#include "engine/platform/platform_checks.hpp"

namespace kribble {
namespace {

using Emit = std::function<void(const PlatformEvent&)>;

// An empty callback is allowed: the call is still accepted, only nobody hears of it.
void Send(const Emit& emit, PlatformEvent event) {
  if (emit) emit(event);
}

class RecordingUrlOpener final : public UrlOpener {
 public:
  explicit RecordingUrlOpener(Emit emit) : emit_(std::move(emit)) {}
  Status OpenUrl(const std::string& url) override {
    // The check comes before the event, so a refused address leaves no trace in the recording.
    if (Status s = CheckOpenableUrl(url); !s) return s;
    Send(emit_, {"open-url", {{"url", url}}});
    return {};
  }

 private:
  Emit emit_;
};

class RecordingFileOpener final : public FileOpener {
 public:
  explicit RecordingFileOpener(Emit emit) : emit_(std::move(emit)) {}
  Status OpenFile(const std::string& path) override {
    if (Status s = CheckOpenableFile(path); !s) return s;
    Send(emit_, {"open-file", {{"path", path}}});
    return {};
  }

 private:
  Emit emit_;
};

class RecordingGallery final : public Gallery {
 public:
  RecordingGallery(Emit emit, std::string picturesDir) : emit_(std::move(emit)), gallery_(std::move(picturesDir)) {}

 protected:
  // The returned function carries its own copy of gallery_ and does not refer back to this object.
  Writer writer() const override {
    return [gallery = gallery_](const Texture& texture, const std::string& album, const std::string& fileName) {
      return gallery.SaveImage(texture, album, fileName);
    };
  }
  // Reports the name taken from the path really written, not the requested one, which is ignored
  // here. A path "/p/Trip/a.png" gives file "a.png"; without a slash, rfind returns npos, adding 1
  // wraps to 0 and the whole path is kept.
  void Saved(const Result<std::string>& saved, const std::string& album, const std::string&) override {
    if (!saved) return;
    std::string file = saved->substr(saved->rfind('/') + 1);
    Send(emit_, {"gallery", {{"album", album}, {"file", file}, {"path", *saved}}});
  }

 private:
  Emit emit_;
  PictureGallery gallery_;
};

class RecordingShareSheet final : public ShareSheet {
 public:
  explicit RecordingShareSheet(Emit emit) : emit_(std::move(emit)) {}
  // The callback runs before Share returns, after the event has been sent, so callers must be
  // ready for it to re-enter them.
  void Share(const std::string& subject, const std::string& text, Callback callback) override {
    Send(emit_, {"share", {{"subject", subject}, {"text", text}}});
    if (callback) callback(ShareOutcome::Shared, "");
  }

 private:
  Emit emit_;
};

class RecordingNetwork final : public Network {
 public:
  explicit RecordingNetwork(std::shared_ptr<RecordingPlatformControl> control) : control_(std::move(control)) {}
  Reachability reachability() override { return control_->reachability(); }

 private:
  std::shared_ptr<RecordingPlatformControl> control_;
};

class RecordingPinger final : public Pinger {
 public:
  RecordingPinger(Emit emit, std::shared_ptr<RecordingPlatformControl> control)
      : emit_(std::move(emit)), control_(std::move(control)) {}
  // A refused host still yields a ping, but one that never completes: isDone() stays false and
  // time() stays -1. It is not added to the pending ones, so AnswerPendingPings does not complete
  // it either.
  std::shared_ptr<Ping> StartPing(const std::string& host) override {
    auto ping = std::make_shared<RecordedPing>();
    if (!IsPingableHost(host)) return ping;
    Send(emit_, {"ping", {{"host", host}}});
    if (control_->pingsAnswer()) ping->Complete();
    else control_->AddPending(ping);
    return ping;
  }

 private:
  Emit emit_;
  std::shared_ptr<RecordingPlatformControl> control_;
};

}  // namespace

// The list holds weak references, so a ping its caller has dropped is passed over. Completed ones
// then report a time of 0.
void RecordingPlatformControl::AnswerPendingPings() {
  for (auto& weak : pending_) {
    if (auto ping = weak.lock()) ping->Complete();
  }
  pending_.clear();
}

std::unique_ptr<Platform> MakeRecordingPlatform(RecordingPlatformOptions options,
                                                std::shared_ptr<RecordingPlatformControl>* control) {
  auto shared = std::make_shared<RecordingPlatformControl>();
  shared->SetReachability(options.reachability);
  shared->SetPingsAnswer(options.pingsAnswer);
  // The handle shares ownership of the state, so it stays valid after the platform is destroyed.
  if (control) *control = shared;

  const Emit& emit = options.onEvent;
  auto platform = std::make_unique<Platform>();
  platform->urls = std::make_unique<RecordingUrlOpener>(emit);
  platform->files = std::make_unique<RecordingFileOpener>(emit);
  platform->gallery = std::make_unique<RecordingGallery>(emit, std::move(options.picturesDir));
  platform->share = std::make_unique<RecordingShareSheet>(emit);
  platform->network = std::make_unique<RecordingNetwork>(shared);
  platform->pinger = std::make_unique<RecordingPinger>(emit, shared);
  platform->java = std::move(options.java);
  platform->id = options.id;
  return platform;
}

}  // namespace kribble
