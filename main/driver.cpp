/*
 * Runs a script of one-line commands against the engine and answers with one JSON object per line.
 * Run reads a line, Execute finds its verb and calls the handler, and handlers advance the engine
 * through RunFrame, which also writes deferred replies that have become ready. Replies keep the
 * order of their commands, and log entries made before a reply are written before it. The first
 * failure writes an error reply and ends the run with 1. The waiting verbs share WaitUntil, except
 * those that wait for a stretch of game or real time.
 */
#include "main/driver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <thread>

#include "engine/core/key_press.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/zoom.hpp"

namespace kribble {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// The time-out of wait-log, wait-for and wait-text when the command gives none.
constexpr double kDefaultWaitLogSeconds = 10.0;
constexpr size_t kMaxRememberedLogs = 100000;
// Longer real-time waits than a day are surely typing mistakes, and past some size a time point
// no longer fits the clock's type.
constexpr double kMaxRealSeconds = 86400.0;

using Reply = Driver::Reply;

// The text of a waiting verb and its time-out: a last word that is a number is the time-out
// (when there is a word before it), the rest is the text.
std::pair<std::string, double> TextAndSeconds(std::string_view rest) {
  std::string text(rest);
  double seconds = kDefaultWaitLogSeconds;
  const std::vector<std::string> w = SplitWords(rest);
  if (w.size() > 1) {
    // A text that itself ends in a number needs an explicit time-out: "Level 3" waits 3 seconds
    // for "Level", while "Level 3 10" waits 10 seconds for "Level 3".
    if (auto s = ParseNumber(w.back())) {
      seconds = *s;
      // rfind cuts at the last occurrence, so an equal word earlier stays in the text: "3 of 3"
      // leaves "3 of".
      text = std::string(TrimSpaces(rest.substr(0, rest.rfind(w.back()))));
    }
  }
  return {text, seconds};
}

std::string SecondsText(double seconds) {
  std::ostringstream text;
  // The stream's default format keeps messages short: 10.0 becomes "10 s", where std::to_string
  // would give "10.000000".
  text << seconds << " s";
  return text.str();
}

// A failed command as its error reply quotes it: a very long line only by its start, cut where a
// character begins.
std::string EchoedCommand(std::string_view line) {
  constexpr size_t kMaxEchoBytes = 200;
  if (line.size() <= kMaxEchoBytes) return std::string(line);
  // line[cut] is the first byte left out. If it continues a UTF-8 character, the cut moves back to
  // that character's start: a two-byte character at bytes 199 and 200 moves it to 199 and is
  // dropped whole.
  size_t cut = kMaxEchoBytes;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "…";
}

// A success that holds no value: the command is done and Execute writes nothing for it.
Reply NoReply() { return std::optional<Json::Value>{}; }
Reply WithReply(Json::Value reply) { return std::optional<Json::Value>(std::move(reply)); }
// {"reply":kind, member:list}
Reply ListReply(const char* kind, const char* member, Json::Value list) {
  Json::Value reply(Json::objectValue);
  reply["reply"] = kind;
  reply[member] = std::move(list);
  return WithReply(std::move(reply));
}

Json::Value ColorJson(const Color& c) {
  Json::Value v(Json::arrayValue);
  v.append(c.r);
  v.append(c.g);
  v.append(c.b);
  v.append(c.a);
  return v;
}

// Rectangles that only touch count as disjoint and give an empty one: x from 0 to 10 against x
// from 10 to 15 makes x0 and x1 both 10.
Rect Intersection(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

Json::Value SizeJson(const Texture& t) {
  Json::Value v(Json::arrayValue);
  v.append(t.width());
  v.append(t.height());
  return v;
}

// Writes every log entry as a JSON line and remembers texts for wait-log, off the frame: escaping
// a catalogue's megabytes of text costs the frame nothing.
class DriverLogSink final : public LogSink {
 public:
  using LineWriter = std::function<void(const Json::Value&)>;
  DriverLogSink(LineWriter write, std::function<void()> flush, std::mutex& mutex, std::vector<std::string>& recent)
      : write_(std::move(write)), flush_(std::move(flush)), mutex_(mutex), recent_(recent) {}
  void Write(const LogEntry& entry) override {
    Json::Value line(Json::objectValue);
    line["event"] = "log";
    line["level"] = std::string(LogLevelName(entry.level));
    line["time"] = entry.time;
    line["text"] = entry.text;
    // Written before the text is remembered, so when wait-log finds an entry, its line has already
    // gone to the output.
    write_(line);
    std::lock_guard lock(mutex_);
    // Drops the older half in one go rather than one entry per write, since erasing at a vector's
    // front moves everything behind it: at 100000 entries, the newest 50000 stay.
    if (recent_.size() >= kMaxRememberedLogs) recent_.erase(recent_.begin(), recent_.begin() + kMaxRememberedLogs / 2);
    recent_.push_back(entry.text);
  }
  void Flush() override { flush_(); }

 private:
  LineWriter write_;
  std::function<void()> flush_;
  std::mutex& mutex_;
  std::vector<std::string>& recent_;
};

}  // namespace

Driver::Driver(Engine& engine, std::ostream& out, FrameRunner runFrame)
    : engine_(engine), out_(out), runFrame_(std::move(runFrame)) {
  // The sink calls WriteJson, not WriteLine, because WriteLine drains the very log that is feeding
  // the sink. Its lines are not flushed one by one; the sink's Flush does that.
  logSink_ = std::make_shared<DriverLogSink>([this](const Json::Value& line) { WriteJson(line, false); },
                                             [this] { out_.flush(); }, recentMutex_,
                                             recentLogs_);
  engine_.log().AddSinkOffFrame(logSink_);
  AddBuiltInVerbs();
}

// The sink refers to this object's stream, mutex and list of texts, so it has to leave the log
// before they are destroyed.
Driver::~Driver() { engine_.log().RemoveSink(logSink_.get()); }

void Driver::AddVerb(const std::string& name, const std::string& usage, Verb verb) {
  verbs_.Add(name, usage, std::move(verb));
}

void Driver::WriteLine(const Json::Value& object) {
  // Puts the entries logged so far into the output ahead of this line, so a reader sees what led
  // to a reply before the reply itself.
  engine_.log().Drain();
  WriteJson(object);
}

void Driver::WriteJson(const Json::Value& object, bool flush) {
  // Members in a reading order ("event" or "reply" first) rather than the alphabetical one.
  static const std::vector<std::string> leading = {"event", "reply", "command", "level", "time", "text", "path"};
  std::vector<std::string> names = object.getMemberNames();
  // The partition is stable, so the members outside the list keep their alphabetical order. For
  // activeSelf, path and reply it gives path, reply, activeSelf, and the sort below then makes it
  // reply, path, activeSelf.
  std::stable_partition(names.begin(), names.end(), [](const std::string& n) {
    return std::find(leading.begin(), leading.end(), n) != leading.end();
  });
  // Sorts only the front block of listed names, by their position in the list. The names behind it
  // have no position there to compare.
  std::sort(names.begin(), names.begin() + static_cast<long>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
              return std::find(leading.begin(), leading.end(), n) != leading.end();
            })),
            [](const std::string& a, const std::string& b) {
              return std::find(leading.begin(), leading.end(), a) < std::find(leading.begin(), leading.end(), b);
            });
  std::string line = "{";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) line += ',';
    line += JsonReplyText(Json::Value(names[i]));
    line += ':';
    line += JsonReplyText(object[names[i]]);
  }
  line += "}\n";
  // Texts may carry any bytes (a server's reply quoted in a log line); a JSON reader takes UTF-8 only.
  out_ << ValidUtf8(line);
  // Whoever sends commands may be waiting for this line, so it must not stay in the buffer.
  if (flush) out_.flush();
}

void Driver::EmitEvent(const std::string& name, const std::vector<std::pair<std::string, Json::Value>>& fields) {
  Json::Value line(Json::objectValue);
  line["event"] = name;
  // Fields are set after the event's name and in order, so a field called "event" would replace
  // the name, and the later of two equal keys wins.
  for (const auto& [key, value] : fields) line[key] = value;
  WriteLine(line);
}

// Handlers run frames through here rather than calling runFrame_ themselves, so that replies that
// become ready during a long wait go out after the frame instead of at the end of the command.
void Driver::RunFrame() {
  runFrame_();
  WriteDeferred(false);
}

// Takes the command's text as an argument because a deferred command may fail while a later one is
// running.
void Driver::WriteError(std::string_view command, const std::string& message) {
  Json::Value reply(Json::objectValue);
  reply["reply"] = "error";
  reply["command"] = EchoedCommand(TrimSpaces(command));
  reply["message"] = message;
  WriteLine(reply);
}

void Driver::DeferReply(std::future<Status> done, Json::Value reply) {
  // executing_ is the line Execute is running now, so a handler must call this before it returns
  // for an error to quote the right command. The future must be valid, as WriteDeferred waits on
  // it and takes its result.
  deferred_.push_back(DeferredReply{executing_, std::move(done), std::move(reply)});
}

// Writes from the front only: if the second command is ready and the first is not, nothing goes
// out yet. With wait set it blocks on each future in turn and runs no frames meanwhile, so the
// work behind a future has to finish without them. After a failure, the replies behind it are not
// written.
void Driver::WriteDeferred(bool wait) {
  while (!failed_ && !deferred_.empty()) {
    DeferredReply& front = deferred_.front();
    if (!wait && front.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // get() may be called only once on a future; the entry is removed below in both cases.
    const Status status = front.done.get();
    if (status.ok()) {
      WriteLine(front.reply);
    } else {
      WriteError(front.command, status.error());
      failed_ = true;
    }
    deferred_.pop_front();
  }
}

int Driver::Run(std::istream& in) {
  std::string line;
  for (;;) {
    // With nothing more to read yet, the other side may be waiting for a reply before it sends more.
    if (in.rdbuf()->in_avail() <= 0) WriteDeferred(true);
    if (failed_) return 1;
    if (quit_ || !std::getline(in, line)) break;
    Status status = Execute(line);
    // A deferred command may have failed during the frames of this one. Its error is already
    // written, so this command's own status is not reported.
    if (failed_) return 1;
    if (!status.ok()) {
      // Earlier commands are settled first. If one of them fails, its error stands for the run and
      // this one is left out, so a run has one error reply at most.
      WriteDeferred(true);
      if (!failed_) WriteError(line, status.error());
      return 1;
    }
  }
  // Reached at the end of the input and after quit, so outstanding replies are still waited for.
  WriteDeferred(true);
  if (failed_) return 1;
  // The run's output is whole when it ends.
  engine_.log().Drain();
  return 0;
}

Status Driver::Execute(const std::string& rawLine) {
  std::string_view line = TrimSpaces(rawLine);
  // Blank lines and lines starting with # are skipped, which lets a script hold comments.
  if (line.empty() || line.front() == '#') return Status::Ok();
  CommandWords words(line);
  const std::string verb(words.Next());
  const auto* entry = verbs_.Find(verb);
  if (!entry) return Error{"unknown command " + verb};
  // Set before the handler runs, because DeferReply copies it. An error from the handler leaves
  // through TRY on the next line, and Run writes it.
  executing_ = std::string(line);
  if (auto reply = TRY(entry->handler(words, entry->usage))) {
    // After the replies of the commands before.
    WriteDeferred(true);
    if (!failed_) WriteLine(*reply);
  }
  return Status::Ok();
}

void Driver::AddBuiltInVerbs() {
  const auto add = [this](const std::string& name, const std::string& usage, Reply (Driver::*handler)(Words&)) {
    // Adapts a member function to the verb signature. The usage text is dropped here because the
    // built-in handlers word their own errors.
    AddVerb(name, usage, [this, handler](Words& w, std::string_view) { return (this->*handler)(w); });
  };
  add("frames", "frames N", &Driver::Frames);
  add("wait", "wait S", &Driver::Wait);
  add("wait-log", "wait-log TEXT [S]", &Driver::WaitLog);
  add("wait-real", "wait-real S", &Driver::WaitReal);
  add("wait-for", "wait-for NAME [S]", &Driver::WaitFor);
  add("wait-text", "wait-text NAME TEXT [S]", &Driver::WaitText);
  add("touch", "touch", &Driver::Touch);
  add("key", "key NAME", &Driver::Key);
  add("focused", "focused", &Driver::Focused);
  add("tap", "tap NAME", &Driver::Tap);
  add("get", "get NAME", &Driver::Get);
  add("texts", "texts", &Driver::Texts);
  add("scroll", "scroll NAME DY", &Driver::Scroll);
  add("tree", "tree", &Driver::Tree);
  add("pause", "pause on|off", &Driver::Pause);
  add("load-scene", "load-scene", &Driver::LoadScene);
  add("call", "call Component.Operation [ARG]", &Driver::Call);
  add("help", "help", &Driver::Help);
  add("quit", "quit", &Driver::Quit);
}

Reply Driver::Quit(Words&) {
  // Run looks at the flag before it reads another line, so the lines after quit are left unread.
  quit_ = true;
  return NoReply();
}

Reply Driver::Help(Words& w) {
  TRY(ExpectEnd(w, "help takes no argument"));
  Json::Value list(Json::arrayValue);
  for (const auto& entry : verbs_.entries()) list.append(entry.usage);
  return ListReply("help", "commands", std::move(list));
}

Reply Driver::Frames(Words& w) {
  auto n = ParseCount(w.Next());
  if (!n || !w.AtEnd()) return Error{"frames needs a frame count"};
  // A deferred command that fails on the way does not cut the loop short: the remaining frames
  // run, and Run ends afterwards.
  for (long i = 0; i < *n; ++i) RunFrame();
  return NoReply();
}

Reply Driver::Wait(Words& w) {
  auto s = ParseNumber(w.Next());
  if (!s || !w.AtEnd() || *s < 0) return Error{"wait needs a number of seconds"};
  // The end is a point in game time, so how long this takes in real time depends on the engine's
  // clock.
  const double end = engine_.clock().preciseTime() + *s;
  // While game time stands still (an interstitial is open) it can never pass: give up then.
  const double frames = std::ceil(*s / kFrameSeconds) * 4 + 600;
  // "wait 1" may take 60 * 4 + 600 = 840 frames, which leaves room for slowed time. A huge or
  // infinite wait gets the largest long, since converting such a double would be undefined.
  const long budget = frames < 1e18 ? static_cast<long>(frames) : std::numeric_limits<long>::max();
  // Adding up frame times can end a hair short of the target, and the tolerance saves the extra
  // frame that would cost. The test comes first, so "wait 0" runs no frame.
  for (long i = 0; engine_.clock().preciseTime() + 1e-7 < end; ++i) {
    if (i >= budget) return Error{"game time did not advance (is the time scale 0?)"};
    RunFrame();
  }
  return NoReply();
}

Reply Driver::WaitLog(Words& w) {
  if (w.AtEnd()) return Error{"wait-log needs a text"};
  const auto parsed = TextAndSeconds(w.Rest());
  const std::string& text = parsed.first;
  const double seconds = parsed.second;
  // Kept between polls, so that entries already looked at are not searched again. It starts at 0,
  // so a text logged before this command counts too, unless an earlier wait-log used it up.
  size_t searched = 0;
  return WaitUntil(
      [&] {
        // What the frames so far logged is all there.
        engine_.log().Drain();
        std::lock_guard lock(recentMutex_);
        for (; searched < recentLogs_.size(); ++searched) {
          if (recentLogs_[searched].find(text) != std::string::npos) {
            // Removes the match and everything before it, so successive wait-logs follow the log's
            // order. With A, B and C logged, waiting for B leaves C, and a following wait for A
            // needs a new A.
            recentLogs_.erase(recentLogs_.begin(), recentLogs_.begin() + static_cast<long>(searched) + 1);
            return true;
          }
        }
        return false;
      },
      seconds, [&] { return "no log entry containing \"" + text + "\" within " + SecondsText(seconds); });
}

Reply Driver::WaitUntil(const std::function<bool()>& done, double seconds, const std::function<std::string()>& failure) {
  // The deadline is in real time, so the wait ends even when game time stands still. A negative
  // time-out becomes 0 and a longer one than a day becomes a day.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(std::clamp(seconds, 0.0, kMaxRealSeconds)));
  for (;;) {
    // Tested before the deadline, so a time-out of 0 still gets one look and the result of the
    // last frame counts.
    if (done()) return NoReply();
    if (std::chrono::steady_clock::now() >= deadline) return Error{failure()};
    RunFrame();
    // Give transfers and decoders on other threads room; frames need not outrun them.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

Reply Driver::WaitReal(Words& w) {
  auto s = ParseNumber(w.Next());
  if (!s || !w.AtEnd() || *s < 0 || *s > kMaxRealSeconds) return Error{"wait-real needs a number of seconds from 0 to 86400"};
  // Frame i starts i/60 s after the first, so game time and real time agree; a slow frame is
  // caught up without sleeping.
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto frame = std::chrono::duration<double>(kFrameSeconds);
  const long frames = std::lround(*s / kFrameSeconds);
  for (long i = 0; i < frames; ++i) {
    // Each start is reckoned from the first frame and not from the one before, so delays do not
    // add up.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(frame * static_cast<double>(i)));
    RunFrame();
  }
  // The last frame starts before the time is over: for 0.5 s there are 30 frames, the last at
  // 29/60 s, and this sleeps out the rest. A wait under half a frame, such as 0.005 s, rounds to
  // no frames and is only this sleep.
  std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*s)));
  return NoReply();
}

Reply Driver::WaitFor(Words& w) {
  const auto words = TRY(ReadWords(w, 1, 2, "wait-for needs an object name and at most a number of seconds"));
  const double seconds = words.size() == 2 ? TRY(ReadNumber(words[1], "wait-for's time-out")) : kDefaultWaitLogSeconds;
  const std::string name(words[0]);
  return WaitUntil(
      [&] {
        // Looked up anew at each poll, since frames may create or destroy objects. One active
        // object of that name is enough, however many share it.
        auto objects = Named(name);
        return std::any_of(objects.begin(), objects.end(), [](SceneObject* o) { return o->activeInHierarchy(); });
      },
      seconds, [&] { return name + " is not active in hierarchy within " + SecondsText(seconds); });
}

Reply Driver::WaitText(Words& w) {
  const std::string name(w.Next());
  if (name.empty() || w.AtEnd()) return Error{"wait-text needs an object name and a text"};
  // Plain variables: structured bindings cannot be captured by every compiler we build with.
  const auto parsed = TextAndSeconds(w.Rest());
  const std::string text = ReadText(parsed.first);
  const double seconds = parsed.second;
  // What the latest poll saw, for the time-out's message. A missing object, an ambiguous name or a
  // missing label is not an error yet, because a later frame may change it.
  std::string last = "no text seen";
  return WaitUntil(
      [&] {
        auto object = FindActiveOne(name);
        if (!object) {
          last = object.error();
          return false;
        }
        auto* label = (*object)->GetComponent<Text>();
        if (!label) {
          last = (*object)->path() + " has no text";
          return false;
        }
        // The whole text must be equal, unlike wait-log, which looks for a part.
        if (label->text() == text) return true;
        last = "its text is \"" + label->text() + "\"";
        return false;
      },
      seconds, [&] { return name + "'s text is not \"" + text + "\" within " + SecondsText(seconds) + ": " + last; });
}

std::vector<SceneObject*> Driver::Named(const std::string& nameOrPath) const {
  // A slash marks a path, which gives one object or none. A plain name gives all objects that bear
  // it, inactive ones included.
  if (nameOrPath.find('/') != std::string::npos) {
    auto found = engine_.FindObject(nameOrPath);
    return found ? std::vector<SceneObject*>{*found} : std::vector<SceneObject*>{};
  }
  std::vector<SceneObject*> named;
  for (SceneObject* o : engine_.AllObjects()) {
    if (o->name() == nameOrPath) named.push_back(o);
  }
  return named;
}

Result<SceneObject*> Driver::FindActiveOne(const std::string& nameOrPath) const {
  std::vector<SceneObject*> named = Named(nameOrPath);
  // With no match or a single one the engine's own lookup answers, so its error is used for a
  // missing object, and a lone object is returned even when inactive. Callers that need an active
  // one check that themselves.
  if (named.size() <= 1) return engine_.FindObject(nameOrPath);
  std::vector<SceneObject*> active;
  std::copy_if(named.begin(), named.end(), std::back_inserter(active), [](SceneObject* o) { return o->activeInHierarchy(); });
  // Two objects named "Close" of which one is active are no ambiguity: the active one is meant.
  if (active.size() == 1) return active.front();
  // Several active: those are the candidates; none active: every one of that name is.
  const std::vector<SceneObject*>& candidates = active.empty() ? named : active;
  std::string message = "more than one object is named " + nameOrPath +
                        (active.empty() ? " and none is active in hierarchy: " : " and active in hierarchy: ");
  for (size_t i = 0; i < candidates.size(); ++i) message += (i ? ", " : "") + candidates[i]->path();
  return Error{message};
}

Reply Driver::Touch(Words& w) {
  TRY(ExpectEnd(w, "touch takes no argument"));
  // A press on no object, so the focus is told of it without a target. The frame below lets the
  // queued press take effect before the next command.
  KeyboardFocus::Of(engine_).PointerPressed(nullptr);
  engine_.input().QueuePointerPress();
  RunFrame();
  return NoReply();
}

Reply Driver::Key(Words& w) {
  // The rest of the line: some key names hold a space ("Keypad Enter").
  if (w.AtEnd()) return Error{"key needs a key name"};
  const KeyPress press = TRY(ParseKeyPress(w.Rest()));
  // A key handler, when set, replaces both steps below: it then has to pass the key on to the
  // focus and to the input itself.
  if (keyHandler_) {
    keyHandler_(press);
  } else {
    KeyboardFocus::Of(engine_).HandleKey(press);
    engine_.input().QueueKey(press.name);
  }
  RunFrame();
  return NoReply();
}

Reply Driver::Focused(Words& w) {
  TRY(ExpectEnd(w, "focused takes no argument"));
  Json::Value reply(Json::objectValue);
  reply["reply"] = "focused";
  SceneObject* focused = KeyboardFocus::Of(engine_).focused();
  // With nothing focused the path is null rather than absent, so a reader can rely on the member.
  reply["path"] = focused ? Json::Value(focused->path()) : Json::Value(Json::nullValue);
  return WithReply(reply);
}

Reply Driver::Tap(Words& w) {
  const std::string name(TRY(ReadWords(w, 1, 1, "tap needs one object name"))[0]);
  SceneObject* object = TRY(FindActiveOne(name));
  // Needed because FindActiveOne also returns a lone inactive object.
  if (!object->activeInHierarchy()) return Error{object->path() + " is not active"};
  auto* button = object->GetComponent<Button>();
  if (!button) return Error{object->path() + " has no button"};
  if (!button->interactable) return Error{object->path() + " is not interactable"};
  // A tap is a pointer press on the button: the focus ring goes, the focus goes there.
  KeyboardFocus::Of(engine_).PointerPressed(object);
  // The click runs in the coming frame and not here. The button may be gone by then, so the action
  // holds a Ref and checks it.
  Ref<Button> target(button);
  engine_.QueueUiAction([target] {
    if (Button* b = target.get()) b->Click();
  });
  RunFrame();
  return NoReply();
}

Reply Driver::Get(Words& w) {
  const std::string name(TRY(ReadWords(w, 1, 1, "get needs one object name"))[0]);
  // Not FindActiveOne: get reports on inactive objects as well, and the two active members tell
  // their state.
  SceneObject* o = TRY(engine_.FindObject(name));
  Json::Value reply(Json::objectValue);
  reply["reply"] = "get";
  reply["path"] = o->path();
  reply["activeSelf"] = o->activeSelf();
  reply["activeInHierarchy"] = o->activeInHierarchy();
  Json::Value children(Json::arrayValue);
  for (const auto& c : o->children()) {
    // A destroyed child may still be in the list, so it is skipped.
    if (!c->isDestroyed()) children.append(c->name());
  }
  reply["children"] = children;
  if (auto* text = o->GetComponent<Text>()) {
    reply["text"] = text->text();
    reply["color"] = ColorJson(text->color());
    if (Json::Value layout = LayoutJson(*text); !layout.isNull()) reply["layout"] = layout;
  }
  if (auto* scroll = o->GetComponent<ScrollView>()) {
    Json::Value range(Json::arrayValue);
    range.append(scroll->offset());
    range.append(scroll->max());
    reply["scroll"] = range;
  }
  if (auto* image = o->GetComponent<Image>()) {
    reply["fill"] = image->fillAmount();
    // The components share the names color and texture, and a later block overwrites an earlier
    // one: an object with a Text and an Image reports the Image's color.
    reply["color"] = ColorJson(image->color());
    if (image->picture()) reply["texture"] = SizeJson(*image->picture());
  }
  if (auto* zoom = o->GetComponent<Zoom>()) reply["zoom"] = zoom->value();
  if (auto* raw = o->GetComponent<RawImage>()) {
    reply["color"] = ColorJson(raw->color());
    if (raw->texture()) reply["texture"] = SizeJson(*raw->texture());
  }
  return WithReply(reply);
}

Reply Driver::Scroll(Words& w) {
  const auto words = TRY(ReadWords(w, 2, 2, "scroll needs an object name and a distance"));
  const auto distance = ParseNumber(words[1]);
  // An infinite or NaN distance would otherwise reach the zoom's power and the scroll offset.
  if (!distance || !std::isfinite(*distance)) return Error{"scroll needs a distance in canvas pixels, not " + std::string(words[1])};
  SceneObject* object = TRY(FindActiveOne(std::string(words[0])));
  // A view that zooms (the skin viewer) zooms as the wheel does: a notch's distance towards the end
  // is a notch towards the user, out.
  if (auto* zoom = object->GetComponent<Zoom>()) {
    // The minus turns the direction round: a distance of one kWheelNotch gives kWheelStep to the
    // power -1, and two notches back give it squared.
    zoom->ZoomBy(std::pow(Zoom::kWheelStep, static_cast<float>(-*distance / ScrollView::kWheelNotch)));
    RunFrame();
    return NoReply();
  }
  ScrollView* scroll = HoldingScrollView(*object);
  if (!scroll) return Error{object->path() + " is in no scroll view"};
  // The view is checked, not the named object, since it is the view that moves.
  if (!scroll->object().activeInHierarchy()) return Error{scroll->object().path() + " is not active"};
  scroll->ScrollBy(static_cast<float>(*distance));
  RunFrame();
  return NoReply();
}

// Gives the visible part of a text's box and ink. Without a TextMeasure in the engine it returns
// null, and get and texts then leave the layout out.
Json::Value Driver::LayoutJson(const Text& text) const {
  TextMeasure* measure = engine_.Find<TextMeasure>();
  if (!measure) return Json::Value();
  const SceneObject& object = text.object();
  Rect rect = CanvasRect(object);
  // What the scroll views around it let be seen: its own view, and those of the ones it sits in.
  Rect clip{-1e9f, -1e9f, 2e9f, 2e9f};
  if (auto* own = object.GetComponent<ScrollView>()) {
    clip = Intersection(clip, own->ViewOf(rect));
    // Moves the text by its own scroll offset, after the view has been taken from the unmoved
    // rectangle. The measuring below needs the moved one.
    rect.y += own->offset();
  }
  for (const SceneObject* child = &object; child->parent(); child = child->parent()) {
    // A view clips only what it scrolls, so each step asks about the child on the way up to this
    // text. Nested views narrow the clip one after another.
    if (auto* scroll = child->parent()->GetComponent<ScrollView>(); scroll && scroll->Scrolls(*child)) {
      clip = Intersection(clip, scroll->view());
    }
  }
  const TextLayoutInfo info = measure->Measure(text, rect);
  // A scrolling text may be larger than its object, so its placed area is used instead of the
  // object's rectangle.
  const Rect box = Intersection(text.scrolls() ? info.placed : rect, clip);
  const Rect ink = info.ink.width > 0 && info.ink.height > 0 ? Intersection(info.ink, clip) : Rect{};
  auto json = [](const Rect& r) {
    Json::Value v(Json::arrayValue);
    // Rounded to hundredths, which keeps float noise out of the replies: 12.3456 becomes 12.35.
    for (float f : {r.x, r.y, r.width, r.height}) v.append(std::round(f * 100) / 100);
    return v;
  };
  Json::Value layout(Json::objectValue);
  layout["box"] = json(box);
  layout["ink"] = json(ink);
  layout["lines"] = info.lines;
  layout["truncated"] = info.truncated;
  layout["missingGlyphs"] = info.missingGlyphs;
  layout["direction"] = info.rightToLeft ? "rtl" : "ltr";
  return layout;
}

Reply Driver::Texts(Words& w) {
  TRY(ExpectEnd(w, "texts takes no argument"));
  Json::Value list(Json::arrayValue);
  for (SceneObject* o : engine_.AllObjects()) {
    if (!o->activeInHierarchy()) continue;
    // Goes through the components instead of asking for one Text, so an object with several gets
    // an entry for each.
    for (const auto& c : o->components()) {
      auto* text = dynamic_cast<Text*>(c.get());
      if (!text || text->isDestroyed()) continue;
      Json::Value entry(Json::objectValue);
      entry["path"] = o->path();
      entry["text"] = text->text();
      if (Json::Value layout = LayoutJson(*text); !layout.isNull()) entry["layout"] = layout;
      list.append(entry);
    }
  }
  return ListReply("texts", "texts", std::move(list));
}

Reply Driver::Tree(Words& w) {
  TRY(ExpectEnd(w, "tree takes no argument"));
  Json::Value list(Json::arrayValue);
  // Unlike texts, this lists inactive objects too, with both flags, so a reader can tell an object
  // switched off itself from one hidden by a parent.
  for (SceneObject* o : engine_.AllObjects()) {
    Json::Value entry(Json::objectValue);
    entry["path"] = o->path();
    entry["activeSelf"] = o->activeSelf();
    entry["activeInHierarchy"] = o->activeInHierarchy();
    list.append(entry);
  }
  return ListReply("tree", "objects", std::move(list));
}

Reply Driver::Pause(Words& w) {
  const std::string_view state = w.Next();
  if ((state != "on" && state != "off") || !w.AtEnd()) return Error{"pause needs on or off"};
  // Neither this nor load-scene runs a frame; a command such as frames or wait has to follow for
  // the engine to move on.
  engine_.SetApplicationPaused(state == "on");
  return NoReply();
}

Reply Driver::LoadScene(Words& w) {
  TRY(ExpectEnd(w, "load-scene takes no argument"));
  engine_.LoadScene();
  return NoReply();
}

Reply Driver::Call(Words& w) {
  const auto words = TRY(ReadWords(w, 1, 2, "call needs Component.Operation and at most one int"));
  std::optional<int> argument;
  if (words.size() == 2) {
    argument = ParseInt(words[1]);
    // Refused before anything is invoked. Without a second word the argument stays empty, which
    // differs from passing 0.
    if (!argument) return Error{"call's argument must be an int"};
  }
  TRY(engine_.operations().Invoke(std::string(words[0]), argument));
  return NoReply();
}

}  // namespace kribble
