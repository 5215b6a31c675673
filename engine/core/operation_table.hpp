// OperationTable: the operations an editor control can be bound to, by "Component.Operation" name.
// Scene buttons and the driver's `call` go through the same table.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

class OperationTable {
 public:
  using NoArgument = std::function<void()>;
  using IntArgument = std::function<void(int)>;

  void Add(const std::string& name, NoArgument op);
  void AddWithInt(const std::string& name, IntArgument op);

  bool Has(const std::string& name) const { return ops_.count(name) != 0; }
  bool TakesInt(const std::string& name) const;
  // Runs an operation; an unknown name or a wrong argument count is an error.
  Status Invoke(const std::string& name, std::optional<int> argument) const;
  std::vector<std::string> Names() const;

 private:
  struct Op {
    NoArgument noArgument;
    IntArgument intArgument;
  };
  std::map<std::string, Op> ops_;
};

}  // namespace kribble
