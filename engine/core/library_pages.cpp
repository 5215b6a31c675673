#include "engine/core/library_pages.hpp"

#if defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#endif

namespace kribble {

#if defined(__linux__)

namespace {

// /proc/self/pagemap: one 64-bit word a page.
constexpr uint64_t kPresent = 1ull << 63;
constexpr uint64_t kSwapped = 1ull << 62;
constexpr uint64_t kFileOrShared = 1ull << 61;

struct Sweep {
  int pagemap = -1;
  uintptr_t page = 4096;
  uintptr_t vdso = 0;
  size_t dropped = 0;
};

// A page that is resident as a private copy (written since it was mapped) keeps what was written in it
// only in memory: it must stay.
bool HoldsOnlyTheFile(uint64_t entry) {
  if (entry & kSwapped) return false;
  return !(entry & kPresent) || (entry & kFileOrShared);
}

void Drop(uintptr_t from, uintptr_t to) {
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Whole pages only: a page shared with a neighbouring segment is mapped with that one's rights.
void DropSegment(Sweep& sweep, uintptr_t start, uintptr_t end) {
  start = (start + sweep.page - 1) & ~(sweep.page - 1);
  end &= ~(sweep.page - 1);
  std::array<uint64_t, 512> entries;
  for (uintptr_t at = start; at < end;) {
    const size_t count = std::min<size_t>(entries.size(), (end - at) / sweep.page);
    const ssize_t got = pread(sweep.pagemap, entries.data(), count * sizeof(uint64_t),
                              static_cast<off_t>(at / sweep.page * sizeof(uint64_t)));
    if (got != static_cast<ssize_t>(count * sizeof(uint64_t))) return;
    uintptr_t run = at;
    for (size_t i = 0; i < count; ++i) {
      const uintptr_t page = at + i * sweep.page;
      if (HoldsOnlyTheFile(entries[i])) {
        if (entries[i] & kPresent) sweep.dropped += sweep.page;
        continue;
      }
      Drop(run, page);
      run = page + sweep.page;
    }
    at += count * sweep.page;
    Drop(run, at);
  }
}

// Runs with the loader's lock held, so no object is unloaded (and its addresses reused) meanwhile.
int DropObject(dl_phdr_info* info, size_t, void* data) {
  Sweep& sweep = *static_cast<Sweep*>(data);
  const auto headers = reinterpret_cast<uintptr_t>(info->dlpi_phdr);
  if (sweep.vdso && headers >= sweep.vdso && headers < sweep.vdso + 16 * sweep.page) return 0;
  // The headers lie in the first segment: read them all before it goes, or reading them maps it back.
  std::array<std::pair<uintptr_t, uintptr_t>, 16> ranges;
  size_t count = 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum && count < ranges.size(); ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) || segment.p_filesz == 0) continue;
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    ranges[count++] = {start, start + segment.p_filesz};
  }
  for (size_t i = 0; i < count; ++i) DropSegment(sweep, ranges[i].first, ranges[i].second);
  return 0;
}

}  // namespace

size_t LetGoOfLibraryPages() {
  Sweep sweep;
  sweep.pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (sweep.pagemap < 0) return 0;
  sweep.page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  sweep.vdso = getauxval(AT_SYSINFO_EHDR);
  dl_iterate_phdr(DropObject, &sweep);
  close(sweep.pagemap);
  return sweep.dropped;
}

#else

size_t LetGoOfLibraryPages() { return 0; }

#endif

}  // namespace kribble
