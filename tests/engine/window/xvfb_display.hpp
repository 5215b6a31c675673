// A display for the window tests: the one given by DISPLAY, or an Xvfb started for this process.
#pragma once

#include <string>

#include "engine/window/window.hpp"

namespace kribble::testing {

// True when there is an X display to open windows on; otherwise why not (the tests skip with it).
// A display that is there but cannot give a window is a failure, not a skip.
bool EnsureDisplay(std::string& whyNot);
// The same, on a display of this process alone (an Xvfb started for it) unless it has chosen its
// display already: no other program's window covers this one's, so what it shows can be read back.
bool EnsureOwnDisplay(std::string& whyNot);

// The window every test draws into: opened once and kept for the life of the process, as the
// software GL driver leaves a little memory behind with every context it tears down.
Result<Window*> SharedTestWindow();

}  // namespace kribble::testing
