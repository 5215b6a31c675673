// What the benchmarks that run kribble as a child process share: where the binary is, the spread of
// a run's figures, a process's CPU time from /proc, the demo content beside its assets, a file's digest and a
// byte-for-byte comparison.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/sha256.hpp"

namespace kribble::bench {

// KRIBBLE_EXE, else the kribble built beside the benchmarks.
inline std::string FindKribble() {
  if (const char* exe = std::getenv("KRIBBLE_EXE"); exe && *exe) return exe;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "main" / "kribble").string();
}

struct Spread {
  double min, median, max;
};

inline Spread Of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// User and system time of a running process so far (every thread, also those that ended), in ms;
// -1 when it is gone.
inline double ProcessCpuMs(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  double user = 0, system = 0;
  if (!(fields >> user >> system)) return -1;
  return (user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The text of the demo content, with the demo's asset folders linked into dir so that its relative
// paths hold for a content file written there.
inline std::string DemoContentIn(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path assets = fs::path(KRIBBLE_SOURCE_DIR) / "assets";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(assets)) {
    if (entry.is_directory() && !fs::exists(dir / entry.path().filename())) {
      fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
    }
  }
  std::ifstream in(assets / "demo.toml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file of random bytes, so that nothing along the way can make it smaller.
inline void WriteRandomFile(const std::filesystem::path& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<uint64_t> block(1 << 17);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint64_t done = 0; done < size;) {
    for (auto& v : block) v = (x ^= x << 13, x ^= x >> 7, x ^= x << 17);
    const size_t n = size_t(std::min<uint64_t>(size - done, block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n));
    done += n;
  }
}

// The SHA-256 of a file, as 64 lower-case hex digits.
inline std::string Sha256Of(const std::filesystem::path& path) {
  Sha256 digest;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
    digest.Update(std::span(reinterpret_cast<const uint8_t*>(buffer.data()), size_t(in.gcount())));
  }
  return digest.FinishHex();
}

inline bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 20), by(1 << 20);
  while (x && y) {
    x.read(bx.data(), std::streamsize(bx.size()));
    y.read(by.data(), std::streamsize(by.size()));
    if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), size_t(x.gcount())) != 0) return false;
  }
  return x.eof() && y.eof();
}

}  // namespace kribble::bench
