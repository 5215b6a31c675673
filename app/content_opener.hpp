// The content opener: hands a stored file to the app registered for its type.
#pragma once

#include <string>

namespace kribble {
class Engine;
}

namespace kribble::app {

// Logs "File does not exist at path or permission denied: " + path and opens nothing when the path
// is empty or no file is there; otherwise asks the platform's file opener.
void OpenWithContentOpener(kribble::Engine& engine, const std::string& path);

}  // namespace kribble::app
