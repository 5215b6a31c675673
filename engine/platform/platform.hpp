// Platform services: what the operating system offers the app, one interface each, with a desktop
// backend (desktop_platform.hpp) and a recording backend for tests and the headless driver
// (recording_platform.hpp). Provide a Platform to the engine: engine.Provide(MakeDesktopPlatform(...)).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

class Engine;
class Texture;

// Opens an http or https address with the system (browser, store app); anything else is refused.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual Status OpenUrl(const std::string& url) = 0;
};

// Opens a local file with the app registered for its type (the content opener).
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Refuses a path that is empty or not an existing regular file, with the error
  // "File does not exist at path or permission denied: <path>", which the caller logs.
  virtual Status OpenFile(const std::string& path) = 0;
};

// Saves pictures into a named album of the picture gallery.
class Gallery {
 public:
  virtual ~Gallery() { *alive_ = false; }
  // Encodes PNG and appends ".png" unless the name ends in it; a name ending in .jpg or .jpeg (any
  // case) is refused with "JPEG is not supported". Album and name must be non-empty, not "." or
  // "..", and free of '/', '\\' and control characters. A name already taken in the album gets
  // " (1)", " (2)" ... before the extension. Returns the path written. Here and now, on the calling
  // thread.
  Result<std::string> SaveImage(const Texture& texture, const std::string& album, const std::string& fileName);
  // The same with the encoding and the writing on the engine's disk lane while frames go on (a copy
  // of the texture goes there, and saves keep their order); `saved` hears the path or the reason on
  // the main thread, in the poll step that brings it.
  void SaveImage(Engine& engine, const Texture& texture, std::string album, std::string fileName,
                 std::function<void(Result<std::string>)> saved);

 protected:
  // The file work of a save, for any thread: it holds what it needs, since the gallery may go first.
  using Writer = std::function<Result<std::string>(const Texture& texture, const std::string& album,
                                                   const std::string& fileName)>;
  virtual Writer writer() const = 0;
  // The backend's own part once a save is over, on the main thread (a report, a logged failure).
  virtual void Saved(const Result<std::string>& saved, const std::string& album, const std::string& fileName) = 0;

 private:
  // False once the gallery is gone: a save told after that is told to nobody.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

enum class ShareOutcome { Undetermined = 0, Shared = 1, NotShared = 2 };
std::string_view ShareOutcomeName(ShareOutcome outcome);  // "Undetermined", "Shared", "NotShared"

// The system share sheet.
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  using Callback = std::function<void(ShareOutcome outcome, const std::string& selectedApp)>;
  // The callback runs on the main thread, at once or in a later poll step.
  virtual void Share(const std::string& subject, const std::string& text, Callback callback) = 0;
};

enum class Reachability { NotReachable = 0, ViaCarrierDataNetwork = 1, ViaLocalAreaNetwork = 2 };
std::string_view ReachabilityName(Reachability value);  // "NotReachable", ...

class Network {
 public:
  virtual ~Network() = default;
  virtual Reachability reachability() = 0;
};

// A ping in flight; done once a reply (or, over TCP, a connect or a refusal) arrived.
class Ping {
 public:
  virtual ~Ping() = default;
  virtual bool isDone() const = 0;
  // Round trip in milliseconds once done, else -1.
  virtual int time() const = 0;
};

class Pinger {
 public:
  virtual ~Pinger() = default;
  // Never null. A host that is not a plain name or address (empty, spaces, control characters)
  // gives a ping that never completes; so does one that gets no answer.
  virtual std::shared_ptr<Ping> StartPing(const std::string& host) = 0;
};

// A handle on a Java object reached through the bridge (Android only; a fake in tests).
// A Java exception thrown by a call comes back as an error Result, never as a C++ exception; a
// call that returns Java null gives an ok Result holding a null pointer.
class JavaObject {
 public:
  virtual ~JavaObject() = default;
  virtual Result<std::shared_ptr<JavaObject>> CallObject(const std::string& method,
                                                         const std::vector<std::string>& args) = 0;
  virtual Result<bool> CallBool(const std::string& method) = 0;
};

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;
  // The static object field of a class; null when absent. Errors of the Java side are reported as
  // an error Result.
  virtual Result<std::shared_ptr<JavaObject>> GetStaticObject(const std::string& className,
                                                              const std::string& field) = 0;
};

enum class PlatformId { Android, Other };

// Every service the app uses from the platform. Backends fill all of them.
struct Platform {
  std::unique_ptr<UrlOpener> urls;
  std::unique_ptr<FileOpener> files;
  std::unique_ptr<Gallery> gallery;
  std::unique_ptr<ShareSheet> share;
  std::unique_ptr<Network> network;
  std::unique_ptr<Pinger> pinger;
  std::unique_ptr<JavaBridge> java;  // may be null off Android
  PlatformId id = PlatformId::Other;
  std::string engineVersion = "kribble-engine 0.1";
};

}  // namespace kribble
