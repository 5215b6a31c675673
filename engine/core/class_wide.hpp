// ClassWide<Value>: state a component class shares among its instances, held by each engine apart.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace kribble {

class Engine;

namespace detail {
// The engine's slot for one class-wide value (empty until first used); the key is the ClassWide.
std::shared_ptr<void>& ClassWideSlot(Engine& engine, const void* key);
}  // namespace detail

// Declared as a static member (`static inline const ClassWide<Ref<Manager>> Instance;`) and reached
// with the engine (`Manager::Instance(engine())`): every engine has its own value, made from the
// initial one on first use (a value that cannot be copied starts default-made) and gone with the
// engine, after its scene and services, so two engines never share it and nothing is reset by hand.
template <class Value>
class ClassWide {
 public:
  ClassWide() = default;
  explicit ClassWide(Value initial) : initial_(std::move(initial)) {}
  ClassWide(const ClassWide&) = delete;
  ClassWide& operator=(const ClassWide&) = delete;

  Value& operator()(Engine& engine) const {
    std::shared_ptr<void>& slot = detail::ClassWideSlot(engine, this);
    if (!slot) {
      if constexpr (std::is_copy_constructible_v<Value>) {
        slot = std::make_shared<Value>(initial_);
      } else {
        slot = std::make_shared<Value>();
      }
    }
    return *static_cast<Value*>(slot.get());
  }

 private:
  Value initial_{};
};

}  // namespace kribble
