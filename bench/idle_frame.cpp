// An idle frame of a scene with 1,000 behaviours (100 with an update hook) and 1,000 waiting
// routines, and the heap allocations it makes once warm.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/engine.hpp"

namespace {
std::atomic<long> g_allocations{0};
}

// The counting pair, kept out of line: with either inlined into a caller, GCC saw malloc meet
// operator delete, or operator new meet free, and warned of a mismatch (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace kribble {
namespace {

class Idle final : public ComponentOf<Idle> {
 public:
  static constexpr const char* kTypeName = "Idle";
  Routine Sleep() {
    for (;;) co_await WaitSeconds(1e6f);
  }
};

class Ticking final : public ComponentOf<Ticking> {
 public:
  static constexpr const char* kTypeName = "Ticking";
  int ticks = 0;

 protected:
  void OnUpdate() override { ++ticks; }
};

void BuildIdleScene(Engine& e) {
  for (int i = 0; i < 100; ++i) {
    auto& group = e.CreateObject("Group" + std::to_string(i));
    group.AddComponent<Ticking>();
    for (int j = 0; j < 9; ++j) e.CreateObject("Idle" + std::to_string(j), &group).AddComponent<Idle>();
  }
}

void BM_IdleFrame(benchmark::State& state) {
  Engine engine(std::make_unique<ManualTimeSource>(1.0 / 60.0));
  engine.SetSceneBuilder(BuildIdleScene);
  engine.BuildScene();
  // 1,000 waiting routines: 900 on the idle behaviours, 100 more spread over them.
  int started = 0;
  for (SceneObject* o : engine.AllObjects()) {
    if (auto* idle = o->GetComponent<Idle>()) {
      (void)idle->StartRoutine(idle->Sleep());
      if (++started <= 100) (void)idle->StartRoutine(idle->Sleep());
    }
  }
  for (int i = 0; i < 10; ++i) engine.RunFrame();  // warm: update list built, unused hooks dropped
  long before = g_allocations.load();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.RunFrame();
    ++frames;
  }
  long allocations = g_allocations.load() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["routines"] = static_cast<double>(engine.routines().activeCount());
  state.counters["ticked"] = static_cast<double>(engine.tickedBehaviourCount());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kribble

BENCHMARK_MAIN();
