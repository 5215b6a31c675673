/*
 * Scripts static Java fields for tests: the setters fill one map keyed by class and field name,
 * and GetStaticObject logs the read and then answers from that map.
 */
#include "engine/platform/fake_java_bridge.hpp"

#include <cassert>

namespace kribble {

void FakeJavaBridge::SetStaticObject(const std::string& className, const std::string& field,
                                     std::shared_ptr<JavaObject> object) {
  fields_[{className, field}] = Field{std::move(object), {}};
}

void FakeJavaBridge::ThrowOnStaticObject(const std::string& className, const std::string& field, std::string exception) {
  // GetStaticObject takes an empty text as no failure, so a field scripted with one would read as
  // an ok null.
  assert(!exception.empty() && "a thrown exception needs its text");
  fields_[{className, field}] = Field{nullptr, std::move(exception)};
}

Result<std::shared_ptr<JavaObject>> FakeJavaBridge::GetStaticObject(const std::string& className,
                                                                    const std::string& field) {
  // Logged before the lookup, so reads that fail or find nothing are recorded too.
  calls_->push_back("GetStaticObject " + className + "." + field);
  auto found = fields_.find({className, field});
  if (found == fields_.end()) return std::shared_ptr<JavaObject>();
  if (!found->second.exception.empty()) return Error{found->second.exception};
  return found->second.object;
}

}  // namespace kribble
