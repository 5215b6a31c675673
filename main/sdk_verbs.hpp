// The driver's `ad ...` and `push ...` verbs, which script the local ad and push SDKs.
#pragma once

namespace kribble {

class Driver;
class Engine;

void AddSdkVerbs(Driver& driver, Engine& engine);

}  // namespace kribble
