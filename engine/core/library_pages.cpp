#include "engine/core/library_pages.hpp"

#if defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>
#endif

namespace kribble {

#if defined(__linux__)

namespace {

// /proc/self/pagemap: one 64-bit word a page.
constexpr uint64_t kPresent = 1ull << 63;
constexpr uint64_t kSwapped = 1ull << 62;
constexpr uint64_t kFileOrShared = 1ull << 61;
// The loader's lock is held while a part is dropped (dlopen waits for it): a few milliseconds at most.
constexpr uintptr_t kPartBytes = 16u << 20;

struct Object {
  uintptr_t base = 0;
  const void* headers = nullptr;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges;  // whole pages of its read-only segments
};

struct Sweep {
  int pagemap = -1;
  uintptr_t page = 4096;
  uintptr_t vdso = 0;
  unsigned long long adds = 0, subs = 0;  // the loader's counts when the objects were listed
  std::vector<Object> objects;
  std::vector<uint64_t> entries = std::vector<uint64_t>(8192);  // of the page map, read 64 KiB at a time
  size_t next = 0;     // the object being dropped
  uintptr_t from = 0;  // and where in it
  size_t seen = 0;
  bool stale = false;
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

void DropRange(Sweep& sweep, uintptr_t start, uintptr_t end) {
  std::vector<uint64_t>& entries = sweep.entries;
  for (uintptr_t at = start; at < end;) {
    const size_t count = std::min<size_t>(entries.size(), (end - at) / sweep.page);
    const ssize_t got = pread(sweep.pagemap, entries.data(), count * sizeof(uint64_t),
                              static_cast<off_t>(at / sweep.page * sizeof(uint64_t)));
    if (got != static_cast<ssize_t>(count * sizeof(uint64_t))) return;
    // Runs without a resident page are not dropped: each drop makes every core the process runs on
    // flush its address cache.
    uintptr_t run = at;
    size_t resident = 0;
    for (size_t i = 0; i < count; ++i) {
      const uintptr_t page = at + i * sweep.page;
      if (HoldsOnlyTheFile(entries[i])) {
        if (entries[i] & kPresent) ++resident;
        continue;
      }
      if (resident) Drop(run, page);
      sweep.dropped += resident * sweep.page;
      resident = 0;
      run = page + sweep.page;
    }
    at += count * sweep.page;
    if (resident) Drop(run, at);
    sweep.dropped += resident * sweep.page;
  }
}

bool IsVdso(const Sweep& sweep, const dl_phdr_info* info) {
  const auto headers = reinterpret_cast<uintptr_t>(info->dlpi_phdr);
  return sweep.vdso && headers >= sweep.vdso && headers < sweep.vdso + 16 * sweep.page;
}

// The headers lie in the first segment: they are read once, here, or reading them again would map
// that segment back.
int ListObject(dl_phdr_info* info, size_t, void* data) {
  Sweep& sweep = *static_cast<Sweep*>(data);
  sweep.adds = info->dlpi_adds;
  sweep.subs = info->dlpi_subs;
  Object object{info->dlpi_addr, info->dlpi_phdr, {}};
  if (!IsVdso(sweep, info)) {
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
      const ElfW(Phdr)& segment = info->dlpi_phdr[i];
      if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
      // Whole pages only: a page shared with a neighbouring segment is mapped with that one's rights.
      const uintptr_t start = (info->dlpi_addr + segment.p_vaddr + sweep.page - 1) & ~(sweep.page - 1);
      const uintptr_t end = (info->dlpi_addr + segment.p_vaddr + segment.p_filesz) & ~(sweep.page - 1);
      if (end > start) object.ranges.emplace_back(start, end);
    }
  }
  sweep.objects.push_back(std::move(object));
  return 0;
}

// Drops the next part, with the loader's lock held: an object listed is still loaded (none has been
// unloaded since), so its addresses hold it and nothing else. Returns 1 when a part was dropped.
int DropPart(dl_phdr_info* info, size_t, void* data) {
  Sweep& sweep = *static_cast<Sweep*>(data);
  if (info->dlpi_adds != sweep.adds || info->dlpi_subs != sweep.subs) {
    sweep.stale = true;
    return 1;
  }
  if (sweep.seen++ != sweep.next) return 0;
  const Object& object = sweep.objects[sweep.next];
  if (object.base != info->dlpi_addr || object.headers != info->dlpi_phdr) {
    sweep.stale = true;
    return 1;
  }
  uintptr_t budget = kPartBytes;
  for (const auto& [start, end] : object.ranges) {
    const uintptr_t from = std::max(start, sweep.from);
    if (from >= end) continue;
    const uintptr_t to = std::min(end, from + budget);
    DropRange(sweep, from, to);
    budget -= to - from;
    if (budget == 0) {
      sweep.from = to;
      return 1;
    }
  }
  ++sweep.next;
  sweep.from = 0;
  return 1;
}

}  // namespace

size_t LetGoOfLibraryPages() {
  Sweep sweep;
  sweep.pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (sweep.pagemap < 0) return 0;
  sweep.page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  sweep.vdso = getauxval(AT_SYSINFO_EHDR);
  dl_iterate_phdr(ListObject, &sweep);
  // Each part is a walk of its own, so that the lock is let go of in between; a library loaded or
  // unloaded meanwhile ends the sweep (the next one lists again).
  while (sweep.next < sweep.objects.size() && !sweep.stale) {
    sweep.seen = 0;
    if (dl_iterate_phdr(DropPart, &sweep) == 0) break;
  }
  close(sweep.pagemap);
  return sweep.dropped;
}

#else

size_t LetGoOfLibraryPages() { return 0; }

#endif

}  // namespace kribble
