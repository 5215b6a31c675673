// Runs a driver script on a test engine and parses every line it writes.
#pragma once

#include <gtest/gtest.h>

#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

#include "main/driver.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

struct DriverRun {
  int code = -1;
  std::string raw;  // the output as written
  std::vector<Json::Value> lines;
};

// Each line of a driver's output, parsed.
inline std::vector<Json::Value> ParseDriverLines(const std::string& raw) {
  std::vector<Json::Value> lines;
  std::istringstream read(raw);
  for (std::string line; std::getline(read, line);) {
    Json::Value v;
    std::istringstream one(line);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), one, &v, nullptr)) << line;
    lines.push_back(v);
  }
  return lines;
}

inline DriverRun RunDriverScript(TestEngine& test, const std::string& script) {
  DriverRun run;
  std::ostringstream out;
  {
    Driver driver(test.engine(), out, [&test] { test->RunFrame(); });
    std::istringstream in(script);
    run.code = driver.Run(in);
  }
  run.raw = out.str();
  run.lines = ParseDriverLines(run.raw);
  return run;
}

}  // namespace kribble::testing
