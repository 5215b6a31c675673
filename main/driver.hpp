// Driver: runs a scene from a script of commands and writes what happens as JSON lines.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

#include "engine/command/command.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/key_press.hpp"

namespace kribble {

class Text;

class Driver {
 public:
  // Runs one frame: headless just the engine's frame; with a window also its events and drawing.
  using FrameRunner = std::function<void()>;
  // A command's own reply (one JSON object) or none; an error ends the run with exit code 1.
  using Reply = Result<std::optional<Json::Value>>;
  // Reads the words after the verb; usage is the verb's usage line.
  using Verb = VerbHandler<Reply>;
  using VerbTable = CommandTable<Verb>;

  Driver(Engine& engine, std::ostream& out, FrameRunner runFrame);
  ~Driver();

  // Adds a command with its usage line; a later verb with the same name replaces the earlier one.
  void AddVerb(const std::string& name, const std::string& usage, Verb verb);
  const VerbTable& verbs() const { return verbs_; }
  // {"event":name, field: value ...} as one line.
  void EmitEvent(const std::string& name, const std::vector<std::pair<std::string, Json::Value>>& fields);
  // One JSON line, valid UTF-8 whatever bytes its texts held, after the log lines of every entry
  // written before it.
  void WriteLine(const Json::Value& object);

  // Where `key` sends its presses instead of the engine's focus and input (a window: through its
  // own key handling, desktop keys included).
  void SetKeyHandler(std::function<void(const KeyPress&)> handler) { keyHandler_ = std::move(handler); }
  // Ends the run after the current command, as `quit` does.
  void RequestQuit() { quit_ = true; }

  // Reads commands until the end of input or `quit`: 0; a failed command: 1.
  int Run(std::istream& in);
  // One command line; comments and blank lines do nothing.
  Status Execute(const std::string& line);
  // For a command whose reply waits for work on another thread: the command ends at once and the
  // driver goes on with the next ones, frames and all; reply is written once done gives a success,
  // else done's error ends the run as a failed command does. Deferred replies keep their order, and
  // another command's reply, the end of the run and a wait for more input (the other side may want
  // the reply first) wait for them.
  void DeferReply(std::future<Status> done, Json::Value reply);

 private:
  using Words = CommandWords;
  void AddBuiltInVerbs();
  void RunFrame();

  Reply Quit(Words& w);
  Reply Help(Words& w);
  Reply Frames(Words& w);
  Reply Wait(Words& w);
  Reply WaitLog(Words& w);
  Reply WaitReal(Words& w);
  Reply WaitFor(Words& w);
  Reply WaitText(Words& w);
  // Runs frames until done() holds; after `seconds` of real time an error with failure()'s text.
  Reply WaitUntil(const std::function<bool()>& done, double seconds, const std::function<std::string()>& failure);
  // Every object of that name (or the one at that path).
  std::vector<SceneObject*> Named(const std::string& nameOrPath) const;
  // A unique name or path, or of several objects of that name the only one active in hierarchy.
  Result<SceneObject*> FindActiveOne(const std::string& nameOrPath) const;
  Reply Touch(Words& w);
  Reply Key(Words& w);
  Reply Focused(Words& w);
  Reply Tap(Words& w);
  Reply Get(Words& w);
  Reply Scroll(Words& w);
  // How a text comes out where it is: its box, ink, lines, cut, missing glyphs and direction.
  Json::Value LayoutJson(const Text& text) const;
  Reply Texts(Words& w);
  Reply Tree(Words& w);
  Reply Pause(Words& w);
  Reply LoadScene(Words& w);
  Reply Call(Words& w);

  // WriteLine without waiting for the log: for the log's own lines.
  // flush: at once (replies and events); log lines are flushed by their sink once a burst is out.
  void WriteJson(const Json::Value& object, bool flush = true);
  void WriteError(std::string_view command, const std::string& message);
  // Writes the deferred replies that are done, in order; with wait, all of them, waiting for each. A
  // failed one is written as the run's error, and the run fails.
  void WriteDeferred(bool wait);

  Engine& engine_;
  std::ostream& out_;
  FrameRunner runFrame_;
  VerbTable verbs_;
  std::shared_ptr<LogSink> logSink_;
  // Texts logged since the last wait-log started; filled by the log's own thread.
  std::mutex recentMutex_;
  std::vector<std::string> recentLogs_;
  std::function<void(const KeyPress&)> keyHandler_;
  bool quit_ = false;
  struct DeferredReply {
    std::string command;
    std::future<Status> done;
    Json::Value reply;
  };
  std::deque<DeferredReply> deferred_;
  std::string executing_;  // the command line being run
  bool failed_ = false;    // a deferred reply ended the run
};

}  // namespace kribble
