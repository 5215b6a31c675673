// Lets go of the resident pages of the loaded programs' and libraries' code and constants.
#pragma once

#include <cstddef>

namespace kribble {

// Drops this process's mappings of the pages of every loaded object's read-only segments that still
// hold just the file's bytes (code, constants): much of them was touched once, at start-up. The pages
// stay in the page cache, and the kernel maps them again when next touched, as it does after its own
// reclaim. Writable segments, pages a relocation or a debugger wrote, and mapped data files are left
// alone. Returns the bytes dropped; 0 where the page map cannot be read.
size_t LetGoOfLibraryPages();

}  // namespace kribble
