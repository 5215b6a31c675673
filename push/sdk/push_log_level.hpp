// PushLogLevel: how much the push SDK reports, on the console and as on-screen alerts.
#pragma once

namespace kribble {

enum class PushLogLevel { None, Fatal, Error, Warn, Info, Debug, Verbose };

}  // namespace kribble
