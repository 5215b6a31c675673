// Driver: runs a scene from a script of commands and writes what happens as JSON lines.
#pragma once

#include <functional>
#include <iosfwd>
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

class Driver {
 public:
  // Runs one frame: headless just the engine's frame; with a window also its events and drawing.
  using FrameRunner = std::function<void()>;
  // A command's own reply (one JSON object) or none; an error ends the run with exit code 1.
  using Reply = Result<std::optional<Json::Value>>;
  // words: the command split at spaces (words[0] is the verb); rest: everything after the verb.
  using Verb = std::function<Reply(const std::vector<std::string>& words, std::string_view rest)>;
  using VerbTable = CommandTable<Verb>;

  Driver(Engine& engine, std::ostream& out, FrameRunner runFrame);
  ~Driver();

  // Adds a command with its usage line; a later verb with the same name replaces the earlier one.
  void AddVerb(const std::string& name, const std::string& usage, Verb verb);
  const VerbTable& verbs() const { return verbs_; }
  // {"event":name, field: value ...} as one line.
  void EmitEvent(const std::string& name, const std::vector<std::pair<std::string, Json::Value>>& fields);
  // One JSON line, valid UTF-8 whatever bytes its texts held.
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

 private:
  using Words = std::vector<std::string>;
  Status RunVerb(const std::string& verb, const Words& words, std::string_view rest);
  void AddBuiltInVerbs();
  void RunFrame();

  Reply Quit(const Words& w);
  Reply Help(const Words& w);
  Reply Frames(const Words& w);
  Reply Wait(const Words& w);
  Reply WaitLog(const Words& w, std::string_view rest);
  Reply WaitReal(const Words& w);
  Reply WaitFor(const Words& w);
  Reply WaitText(const Words& w, std::string_view rest);
  // Runs frames until done() holds; after `seconds` of real time an error with failure()'s text.
  Reply WaitUntil(const std::function<bool()>& done, double seconds, const std::function<std::string()>& failure);
  // Every object of that name (or the one at that path).
  std::vector<SceneObject*> Named(const std::string& nameOrPath) const;
  // A unique name or path, or of several objects of that name the only one active in hierarchy.
  Result<SceneObject*> FindActiveOne(const std::string& nameOrPath) const;
  Reply Touch(const Words& w);
  Reply Key(const Words& w, std::string_view rest);
  Reply Focused(const Words& w);
  Reply Tap(const Words& w);
  Reply Get(const Words& w);
  Reply Texts(const Words& w);
  Reply Tree(const Words& w);
  Reply Pause(const Words& w);
  Reply LoadScene(const Words& w);
  Reply Call(const Words& w);

  Engine& engine_;
  std::ostream& out_;
  FrameRunner runFrame_;
  VerbTable verbs_;
  std::shared_ptr<LogSink> logSink_;
  std::vector<std::string> recentLogs_;  // texts logged since the last wait-log started
  std::function<void(const KeyPress&)> keyHandler_;
  bool quit_ = false;
};

}  // namespace kribble
