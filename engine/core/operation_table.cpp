/*
 * Keeps named callbacks that take either nothing or one int, and runs them by name. An entry has a
 * slot for both kinds and fills one; whether the int slot is set decides how Invoke checks the
 * argument.
 */
#include "engine/core/operation_table.hpp"

namespace kribble {

// A name added again replaces the earlier operation, even one of the other kind.
void OperationTable::Add(const std::string& name, NoArgument op) { ops_[name] = Op{std::move(op), {}}; }

void OperationTable::AddWithInt(const std::string& name, IntArgument op) { ops_[name] = Op{{}, std::move(op)}; }

bool OperationTable::TakesInt(const std::string& name) const {
  auto it = ops_.find(name);
  return it != ops_.end() && static_cast<bool>(it->second.intArgument);
}

Status OperationTable::Invoke(const std::string& name, std::optional<int> argument) const {
  auto it = ops_.find(name);
  if (it == ops_.end()) return Error{"unknown operation " + name};
  const Op& op = it->second;
  if (op.intArgument) {
    if (!argument) return Error{name + " needs an int argument"};
    op.intArgument(*argument);
  } else {
    if (argument) return Error{name + " takes no argument"};
    op.noArgument();
  }
  return Status::Ok();
}

std::vector<std::string> OperationTable::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, op] : ops_) names.push_back(name);
  return names;
}

}  // namespace kribble
