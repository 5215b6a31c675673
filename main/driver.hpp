// Driver: runs a scene from a script of commands and writes what happens as JSON lines.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

#include "engine/core/engine.hpp"

namespace kribble {

class Driver {
 public:
  // Runs one frame: headless just the engine's frame; with a window also its events and drawing.
  using FrameRunner = std::function<void()>;
  // A command's own reply (one JSON object) or none; an error ends the run with exit code 1.
  // words: the command split at spaces (words[0] is the verb); rest: everything after the verb.
  using Verb = std::function<Result<std::optional<Json::Value>>(const std::vector<std::string>& words,
                                                                 std::string_view rest)>;

  Driver(Engine& engine, std::ostream& out, FrameRunner runFrame);
  ~Driver();

  // Adds a command; later verbs with the same name replace earlier ones.
  void AddVerb(const std::string& name, Verb verb);
  // {"event":name, field: value ...} as one line.
  void EmitEvent(const std::string& name, const std::vector<std::pair<std::string, Json::Value>>& fields);
  void WriteLine(const Json::Value& object);

  // Reads commands until the end of input or `quit`: 0; a failed command: 1.
  int Run(std::istream& in);
  // One command line; comments and blank lines do nothing.
  Status Execute(const std::string& line);

 private:
  Status RunVerb(const std::string& verb, const std::vector<std::string>& words, std::string_view rest);
  void AddBuiltInVerbs();
  void RunFrame();

  Engine& engine_;
  std::ostream& out_;
  FrameRunner runFrame_;
  std::map<std::string, Verb> verbs_;
  std::shared_ptr<LogSink> logSink_;
  std::vector<std::string> recentLogs_;  // texts logged since the last wait-log started
  bool quit_ = false;
};

}  // namespace kribble
