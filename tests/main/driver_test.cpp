// The headless driver on a small test scene: commands, replies, errors and log lines.
#include <gtest/gtest.h>

#include <json/json.h>

#include <future>
#include <map>
#include <sstream>

#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "tests/main/driver_run.hpp"

namespace kribble {
namespace {

// Records what reaches the scene: clicks as presses and label text, pointer and key input as log
// entries of different levels, and pausing as a flag.
class Counter final : public ComponentOf<Counter> {
 public:
  static constexpr const char* kTypeName = "Counter";
  Ref<Text> label;
  int presses = 0;
  bool paused = false;
  // Counts first, so the label and the log entry both carry the new number. The label must be
  // assigned before the first call.
  void Bump() {
    ++presses;
    label->SetText("pressed " + std::to_string(presses));
    engine().log().Info("bumped to " + std::to_string(presses));
  }

 protected:
  void OnUpdate() override {
    if (engine().input().pointerPressed()) engine().log().Warning("pointer");
    if (engine().input().keyPressed("T")) engine().log().Error("key T");
  }
  void OnPause(bool p) override { paused = p; }
};

// Builds a fresh scene for each test, with one object for each way a command can succeed or fail.
// Scripts run against it through Run, which leaves the parsed output in lines for Replies to
// filter.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test.Build([this](Engine& e) {
      auto& canvas = e.CreateObject("Canvas");
      auto& screen = e.CreateObject("Screen", &canvas);
      auto& label = e.CreateObject("Label", &screen);
      label.AddComponent<Text>().SetText("hello");
      auto& bar = e.CreateObject("Bar", &screen);
      bar.AddComponent<Image>().SetFillAmount(0.25f);
      auto& bump = e.CreateObject("Bump", &screen);
      counter = &bump.AddComponent<Counter>();
      counter->label = label.GetComponent<Text>();
      e.operations().Add("Counter.Bump", [this] { counter->Bump(); });
      e.operations().AddWithInt("Counter.Set", [this](int n) { counter->presses = n; });
      // The button goes through the operation, so `tap Bump` and `call Counter.Bump` end in the
      // same method.
      bump.AddComponent<Button>().AddListener([&e] { (void)e.operations().Invoke("Counter.Bump", std::nullopt); });
      auto& hidden = e.CreateObject("Hidden", &screen);
      // It has a button, so a tap on it can fail only for being inactive, not for lacking one.
      hidden.AddComponent<Button>();
      hidden.SetActive(false);
      // Two objects of one name under different parents make a tap by name ambiguous.
      e.CreateObject("Twin", &canvas);
      e.CreateObject("Twin", &screen);
    });
  }

  // Runs a script; returns the exit code and fills lines with the parsed output.
  int Run(const std::string& script) {
    auto run = testing::RunDriverScript(test, script);
    // Replaces the output of the previous run, so a test with several runs must check each before
    // starting the next.
    lines = run.lines;
    return run.code;
  }
  std::vector<Json::Value> Replies(const std::string& kind) {
    std::vector<Json::Value> out;
    for (auto& l : lines) {
      if (l.get("reply", "").asString() == kind) out.push_back(l);
    }
    return out;
  }

  testing::TestEngine test;
  Counter* counter = nullptr;
  std::vector<Json::Value> lines;
};

TEST_F(DriverTest, TapGetAndLogLinesAsJson) {
  // The comment and the blank line must be passed over without an error, or the run would end
  // before the tap.
  EXPECT_EQ(Run("# a comment\n\ntap Bump\nget Label\nget Bar\n"), 0);
  EXPECT_EQ(counter->presses, 1);
  auto gets = Replies("get");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0]["path"].asString(), "Canvas/Screen/Label");
  EXPECT_EQ(gets[0]["text"].asString(), "pressed 1");
  EXPECT_TRUE(gets[0]["activeInHierarchy"].asBool());
  EXPECT_FLOAT_EQ(gets[1]["fill"].asFloat(), 0.25f);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"].asString(), "log");
  EXPECT_EQ(lines[0]["level"].asString(), "info");
  EXPECT_EQ(lines[0]["text"].asString(), "bumped to 1");
  EXPECT_NEAR(lines[0]["time"].asDouble(), 1.0 / 60.0, 1e-6) << "the click is delivered in the next frame";
}

TEST_F(DriverTest, TouchKeyPauseCallAndFrames) {
  // The key is given in lower case while Counter asks for "T", so the driver has to match them
  // regardless of case.
  EXPECT_EQ(Run("touch\nkey t\npause on\ncall Counter.Set 7\ncall Counter.Bump\nframes 3\n"), 0);
  std::vector<std::string> texts;
  for (auto& l : lines) {
    if (l["event"] == "log") texts.push_back(l["level"].asString() + " " + l["text"].asString());
  }
  // Counter.Set puts the count at 7 without logging, so the one Bump after it logs 8.
  EXPECT_EQ(texts, (std::vector<std::string>{"warning pointer", "error key T", "info bumped to 8"}));
  EXPECT_TRUE(counter->paused);
  // Three frames come from `frames 3`; the other two are run by the commands around it.
  EXPECT_EQ(test->frameCount(), 5u);
}

TEST_F(DriverTest, WaitRunsUntilTheGameTimeHasPassedAndWaitLogFindsEarlierEntries) {
  // The last word is the time-out, so the text searched for is "bumped to 1". Half a second is 30
  // frames and the tap adds one; the entry is there already, so wait-log adds none.
  EXPECT_EQ(Run("wait 0.5\ntap Bump\nwait-log bumped to 1 2\n"), 0);
  EXPECT_EQ(test->frameCount(), 31u);
}

TEST_F(DriverTest, TextsAndTreeListTheScene) {
  EXPECT_EQ(Run("texts\ntree\n"), 0);
  auto texts = Replies("texts");
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(texts[0]["texts"].size(), 1u);
  EXPECT_EQ(texts[0]["texts"][0]["text"].asString(), "hello");
  auto tree = Replies("tree");
  ASSERT_EQ(tree.size(), 1u);
  // Canvas, Screen, Label, Bar, Bump, Hidden and the two Twins: inactive objects are listed as
  // well.
  EXPECT_EQ(tree[0]["objects"].size(), 8u);
  bool sawHidden = false;
  for (auto& o : tree[0]["objects"]) {
    if (o["path"] == "Canvas/Screen/Hidden") {
      sawHidden = true;
      EXPECT_FALSE(o["activeSelf"].asBool());
    }
  }
  EXPECT_TRUE(sawHidden);
}

TEST_F(DriverTest, FailingCommandsReplyWithAnErrorAndEndTheRun) {
  struct Case {
    std::string script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"jump\n", "unknown command jump"},
      {"tap Missing\n", "no object named Missing"},
      {"tap Twin\n", "more than one object is named Twin"},
      {"tap Hidden\n", "is not active"},
      {"tap Label\n", "has no button"},
      {"frames x\n", "frames needs a frame count"},
      {"call Counter.Nope\n", "unknown operation Counter.Nope"},
      {"call Counter.Set\n", "needs an int argument"},
      {"wait-log never logged 0.05\n", "no log entry containing \"never logged\""},
      {"pause maybe\n", "pause needs on or off"},
  };
  for (const auto& c : cases) {
    // The tap appended to each script would raise presses if the run went on after the error. The
    // check after the loop covers all the cases at once, since they share one counter.
    EXPECT_EQ(Run(c.script + "tap Bump\n"), 1) << c.script;
    auto errors = Replies("error");
    ASSERT_EQ(errors.size(), 1u) << c.script;
    EXPECT_NE(errors[0]["message"].asString().find(c.message), std::string::npos)
        << c.script << " -> " << errors[0]["message"].asString();
    // The echo is the script line without its newline: "jump\n" is 5 long, so the first 4
    // characters are expected.
    EXPECT_EQ(errors[0]["command"].asString(), c.script.substr(0, c.script.size() - 1));
  }
  EXPECT_EQ(counter->presses, 0) << "nothing after a failed command runs";
}

TEST_F(DriverTest, AFailedCommandIsEchoedByItsFirst200BytesAtMost) {
  const std::string verb = "jump";  // unknown, so every line below fails
  // 4 bytes of verb, a space and 195 of fill make exactly 200.
  const std::string fill(200 - verb.size() - 1, 'x');
  struct Case {
    std::string line;
    std::string echoed;
  };
  // At 200 bytes the line is echoed whole; at 201 it is cut and gets an ellipsis, which comes on
  // top of the 200. In the last case 199 bytes precede a two-byte character, so the cut falls back
  // to 199.
  const std::vector<Case> cases = {
      {verb + " " + fill, verb + " " + fill},
      {verb + " " + fill + "y", verb + " " + fill + "…"},
      // A character across the cut is left out whole rather than split.
      {verb + " " + fill.substr(1) + "é" + std::string(1 << 20, 'z'), verb + " " + fill.substr(1) + "…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line + "\n"), 1);
    auto errors = Replies("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["command"].asString(), c.echoed);
  }
}

// `later NAME` defers its reply until `finish NAME ok|fail` says how its work ended.
TEST_F(DriverTest, DeferredRepliesKeepTheirOrderAndAFailedOneEndsTheRun) {
  struct Case {
    std::string script;
    int code;
    std::vector<std::string> replies;  // "later NAME", "get", or "error COMMAND"
    int presses;
  };
  // In the first case b finishes before a, yet a's reply comes first and `get` waits behind both.
  // In the second the tap before the failure still counts and the one after it does not run. The
  // third ends with no frame after `finish`, and the reply must still be written.
  const std::vector<Case> cases = {
      {"later a\nlater b\nfinish b ok\nframes 2\nfinish a ok\nget Label\ntap Bump\n", 0,
       {"later a", "later b", "get"}, 1},
      {"later a\ntap Bump\nfinish a fail\nframes 1\ntap Bump\n", 1, {"error later a"}, 1},
      {"later a\nfinish a ok\n", 0, {"later a"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The cases share one engine and counter, so each starts its count from zero.
    counter->presses = 0;
    // Declared before the driver, so it outlives the verbs that hold it by reference.
    std::map<std::string, std::promise<Status>> work;
    std::ostringstream out;
    // Made by hand rather than through RunDriverScript, because the extra verbs must be added
    // before Run and one of them calls the driver itself.
    Driver driver(test.engine(), out, [this] { test->RunFrame(); });
    driver.AddVerb("later", "later NAME", [&](CommandWords& w, std::string_view) -> Driver::Reply {
      const std::string name(w.Next());
      Json::Value reply(Json::objectValue);
      reply["reply"] = "later";
      reply["name"] = name;
      // A promise hands out its future once, so a script may use each name in only one `later`.
      driver.DeferReply(work[name].get_future(), reply);
      // An empty optional means no reply now; for `later` the deferred one follows when its work
      // ends.
      return std::optional<Json::Value>{};
    });
    driver.AddVerb("finish", "finish NAME ok|fail", [&](CommandWords& w, std::string_view) -> Driver::Reply {
      const std::string name(w.Next());
      work[name].set_value(w.Next() == "ok" ? Status::Ok() : Status(Error{"it broke"}));
      return std::optional<Json::Value>{};
    });
    std::istringstream in(c.script);
    EXPECT_EQ(driver.Run(in), c.code) << out.str();
    std::vector<std::string> replies;
    for (const Json::Value& v : testing::ParseDriverLines(out.str())) {
      // Log lines have no reply field, so they give an empty kind and drop out of the comparison.
      const std::string kind = v.get("reply", "").asString();
      if (kind == "later") replies.push_back("later " + v["name"].asString());
      if (kind == "get") replies.push_back("get");
      if (kind == "error") replies.push_back("error " + v["command"].asString());
    }
    EXPECT_EQ(replies, c.replies) << out.str();
    EXPECT_EQ(counter->presses, c.presses);
  }
}

TEST_F(DriverTest, QuitEndsTheRunWithSuccess) {
  EXPECT_EQ(Run("quit\ntap Bump\n"), 0);
  EXPECT_EQ(counter->presses, 0);
}

}  // namespace
}  // namespace kribble
