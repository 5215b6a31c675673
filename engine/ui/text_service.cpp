/*
 * Loads the text layout library once per process and forwards each layout call to a layouter made
 * from it. Calls that need the layouter go through Get, which makes it on first use, whether that
 * comes from LoadAside's thread or from a caller. When loading fails the reason is kept and the
 * calls answer with empty results.
 */
#include "engine/ui/text_service.hpp"

#include <filesystem>

#include "engine/core/shared_library.hpp"

namespace kribble {

namespace {

constexpr const char* kLibraryFile = "libkribble_text.so";

struct TextLibrary {
  std::string error;
  TextMeasure* (*make)() = nullptr;
  void (*warmUpAside)() = nullptr;
  void (*stopWarmUp)() = nullptr;
  // The warm-up is stopped before the process's end, whatever opened the library.
  ~TextLibrary() {
    if (stopWarmUp) stopWarmUp();
  }
};

// Installed beside the program's libraries (<prefix>/lib/kribble), else where the build made it.
std::string LibraryPath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A program at <prefix>/bin/name leads to <prefix>/lib/kribble; the error_code overloads keep
    // a failed look-up from throwing.
    const auto installed = exe.parent_path().parent_path() / "lib" / "kribble" / kLibraryFile;
    if (std::filesystem::exists(installed, ec)) return installed.string();
  }
#ifdef KRIBBLE_TEXT_LIBRARY
  return KRIBBLE_TEXT_LIBRARY;
#else
  return kLibraryFile;
#endif
}

// The static is initialised once, also when threads race for it, so a failed opening is remembered
// and not tried again.
TextLibrary& Library() {
  static TextLibrary library = [] {
    TextLibrary l;
    void* handle = OpenSharedLibrary(LibraryPath(), l.error);
    ResolveFunction(handle, "kribble_text_make_layouter", l.make, l.error);
    ResolveFunction(handle, "kribble_text_warm_up_aside", l.warmUpAside, l.error);
    ResolveFunction(handle, "kribble_text_stop_warm_up", l.stopWarmUp, l.error);
    if (!l.error.empty()) {
      std::string why = "text layout: " + l.error;
      // Drops the functions that did resolve, so a non-null make means that all three were found.
      l = TextLibrary{};
      l.error = std::move(why);
    }
    return l;
  }();
  return library;
}

}  // namespace

std::unique_ptr<TextMeasure> MakeTextLayouter(std::string& error) {
  TextLibrary& library = Library();
  if (!library.make) {
    error = library.error;
    return nullptr;
  }
  return std::unique_ptr<TextMeasure>(library.make());
}

TextService::~TextService() {
  // Joined first, since the thread uses this object and could otherwise start the warm-up after it
  // was stopped.
  if (loading_.joinable()) loading_.join();
  // Before the process's end, whose exit handlers free what the warm-up would still use.
  if (impl_ && Library().stopWarmUp) Library().stopWarmUp();
}

void TextService::LoadAside(std::function<void()> first) {
  if (loading_.joinable()) return;
  loading_ = std::jthread([this, first = std::move(first)] {
    if (first) first();
    if (TextMeasure* impl = Get(); impl && Library().warmUpAside) Library().warmUpAside();
  });
}

TextMeasure* TextService::Get() {
  // A caller arriving while another thread loads waits here until impl_ and error_ are both set.
  std::call_once(once_, [this] { impl_ = MakeTextLayouter(error_); });
  return impl_.get();
}

std::string TextService::error() {
  // Forces the first try, so an empty result means that a layouter exists.
  Get();
  return error_;
}

TextLines TextService::Layout(const TextRequest& request) {
  TextMeasure* impl = Get();
  // Without a layouter the box keeps the requested width and has no height, lines or ink.
  return impl ? impl->Layout(request) : TextLines{request.width};
}

TextPicture TextService::Rasterise(const TextRequest& request, Color color, float scale) {
  TextMeasure* impl = Get();
  return impl ? impl->Rasterise(request, color, scale) : TextPicture{};
}

// Does not go through Get, so asking for the count never loads the library.
uint64_t TextService::layouts() const { return impl_ ? impl_->layouts() : 0; }

void TextService::LetGo(const TextRequest& request) {
  if (TextMeasure* impl = Get()) impl->LetGo(request);
}

}  // namespace kribble
