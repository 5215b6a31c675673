// Shared libraries opened while the program runs, for what only some runs need (video, the window):
// a start then loads neither them nor the many libraries they bring.
#pragma once

#include <string>

namespace kribble {

// Opens a library by its file name (the loader's search path applies) for the rest of the process;
// null when it cannot, with the reason in error (unless error already holds one).
void* OpenSharedLibrary(const std::string& file, std::string& error);

// The address of a symbol of a library opened above; null when missing, and error says which.
void* FindSharedSymbol(void* library, const char* name, std::string& error);

// Resolves a function into a pointer of its own type.
template <class Function>
void ResolveFunction(void* library, const char* name, Function*& into, std::string& error) {
  into = library ? reinterpret_cast<Function*>(FindSharedSymbol(library, name, error)) : nullptr;
}

}  // namespace kribble
