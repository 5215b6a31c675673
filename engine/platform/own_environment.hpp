// Environment settings this process makes for its own libraries (the window class SDL reads, how
// Mesa's software renderer draws). They are not passed on: a program that kribble launches gets the
// environment kribble was started with.
#pragma once

#include <vector>

namespace kribble {

// Sets NAME=VALUE unless the environment already names it. Only while no other thread runs: it
// writes the environment.
void SetOwnEnvironment(const char* name, const char* value);

// The environment without what SetOwnEnvironment added, for a child's exec; the pointers stay valid
// while the environment is not written.
std::vector<char*> EnvironmentForChildren();

}  // namespace kribble
