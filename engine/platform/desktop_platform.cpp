/*
 * Builds the desktop services and wires them to the callbacks in the options. URLs and files are
 * checked first, then both go through OpenWithSystem, which starts xdg-open and reports its
 * failure. The openers and the share sheet tell the user through notify, while warnings go to the
 * log; either may be absent.
 */
#include "engine/platform/desktop_platform.hpp"

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/platform/network_interface.hpp"
#include "engine/platform/picture_gallery.hpp"
#include "engine/platform/pictures_directory.hpp"
#include "engine/platform/platform_checks.hpp"
#include "engine/platform/process_launcher.hpp"

namespace kribble {
namespace {

using Launch = std::function<Status(const std::vector<std::string>&, std::function<void(int)>)>;
using Notify = std::function<void(const std::string&)>;

// xdg-open ends with 0 once a program took the argument; any other end means none did.
Status OpenWithSystem(const Launch& launch, Log* log, const Notify& notify, const std::string& argument,
                      const std::string& failureNotice) {
  std::function<void(int)> onExit;
  if (notify) {
    // The lambda holds copies, since it may run on another thread after this function has
    // returned. An exit code of 3, say, sends the notice then; the Status returned below tells
    // only whether xdg-open started.
    onExit = [notify, failureNotice](int exitCode) {
      if (exitCode != 0) notify(failureNotice);
    };
  }
  Status started = launch({"xdg-open", argument}, std::move(onExit));
  if (!started) {
    if (log) log->Warning("Could not open " + argument + ": " + started.error());
    if (notify) notify(failureNotice);
  }
  return started;
}

class DesktopUrlOpener final : public UrlOpener {
 public:
  DesktopUrlOpener(Launch launch, Log* log, Notify notify)
      : launch_(std::move(launch)), log_(log), notify_(std::move(notify)) {}
  // A refused URL is logged and handed back as an error, without a notice or a launch.
  Status OpenUrl(const std::string& url) override {
    if (Status s = CheckOpenableUrl(url); !s) {
      if (log_) log_->Warning(s.error());
      return s;
    }
    return OpenWithSystem(launch_, log_, notify_, url, "Could not open the link");
  }

 private:
  Launch launch_;
  Log* log_;
  Notify notify_;
};

class DesktopFileOpener final : public FileOpener {
 public:
  DesktopFileOpener(Launch launch, Log* log, Notify notify)
      : launch_(std::move(launch)), log_(log), notify_(std::move(notify)) {}
  Status OpenFile(const std::string& path) override {
    if (Status s = CheckOpenableFile(path); !s) return s;
    std::error_code error;
    // The error_code overload lets a failure come back as a Status instead of an exception.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return Error{"cannot open " + path + ": " + error.message()};
    std::string extension = absolute.extension().string();
    // For docs/Report.PDF the notice speaks of .PDF files; README has no extension, so its own
    // name stands there.
    std::string notice = extension.empty() ? "No program on this computer opens " + absolute.filename().string()
                                           : "No program on this computer opens " + extension + " files";
    // Normalising is textual: /work/docs/../a.txt becomes /work/a.txt without following links on
    // disk.
    return OpenWithSystem(launch_, log_, notify_, absolute.lexically_normal().string(), notice);
  }

 private:
  Launch launch_;
  Log* log_;
  Notify notify_;
};

class ClipboardShareSheet final : public ShareSheet {
 public:
  ClipboardShareSheet(std::function<bool(const std::string&)> setClipboard, Notify notify)
      : setClipboard_(std::move(setClipboard)), notify_(std::move(notify)) {}
  void Share(const std::string& subject, const std::string& text, Callback callback) override {
    // An unset clipboard function, or one returning false, gives NotShared and no notice. The
    // callback runs before Share returns, whatever the outcome.
    bool shared = setClipboard_ && setClipboard_(subject + "\n" + text);
    if (shared && notify_) notify_("Copied to the clipboard");
    if (callback) callback(shared ? ShareOutcome::Shared : ShareOutcome::NotShared, "");
  }

 private:
  std::function<bool(const std::string&)> setClipboard_;
  Notify notify_;
};

class InterfaceNetwork final : public Network {
 public:
  // Lists the interfaces afresh on each call, so the answer follows a network that comes or goes.
  Reachability reachability() override { return ReachabilityOf(ListNetworkInterfaces()); }
};

class LoggingGallery final : public Gallery {
 public:
  LoggingGallery(std::string picturesDir, Log* log) : gallery_(std::move(picturesDir)), log_(log) {}

 protected:
  Writer writer() const override {
    // The writer carries its own copy of the gallery and doesn't touch this object, so it may
    // outlive it.
    return [gallery = gallery_](const Texture& texture, const std::string& album, const std::string& fileName) {
      return gallery.SaveImage(texture, album, fileName);
    };
  }
  void Saved(const Result<std::string>& saved, const std::string&, const std::string&) override {
    if (!saved && log_) log_->Warning("Picture not saved to the gallery: " + saved.error());
  }

 private:
  PictureGallery gallery_;
  Log* log_;
};

}  // namespace

std::unique_ptr<Platform> MakeDesktopPlatform(DesktopPlatformOptions options) {
  Launch launch = std::move(options.launch);
  if (!launch) {
    // A std::function must be copyable, and both openers get a copy of launch. Capturing a
    // shared_ptr lets them use one ProcessLauncher, which lives until the last copy goes.
    auto launcher = std::make_shared<ProcessLauncher>();
    launch = [launcher](const std::vector<std::string>& argv, std::function<void(int)> onExit) {
      return launcher->Launch(argv, std::move(onExit));
    };
  }
  std::string pictures = options.picturesDir.empty() ? DefaultPicturesDirectory() : options.picturesDir;

  auto platform = std::make_unique<Platform>();
  // Callbacks that several services need are copied; setClipboard has one user and is moved. The
  // log is a plain pointer, so it must outlive the platform.
  platform->urls = std::make_unique<DesktopUrlOpener>(launch, options.log, options.notify);
  platform->files = std::make_unique<DesktopFileOpener>(launch, options.log, options.notify);
  platform->gallery = std::make_unique<LoggingGallery>(std::move(pictures), options.log);
  platform->share = std::make_unique<ClipboardShareSheet>(std::move(options.setClipboard), options.notify);
  platform->network = std::make_unique<InterfaceNetwork>();
  platform->pinger = std::make_unique<HostPinger>(options.ping, options.log);
  platform->id = PlatformId::Other;
  return platform;
}

}  // namespace kribble
