/*
 * Answers method calls on a pretend Java object from a script. The setters keep one answer per
 * method name, whatever its kind; CallObject and CallBool add a line to the shared log, look the
 * answer up through Find, and turn it into a value or an error Result.
 */
#include "engine/platform/fake_java_object.hpp"

namespace kribble {

void FakeJavaObject::ReturnObject(const std::string& method, std::shared_ptr<JavaObject> object) {
  answers_[method] = std::move(object);
}

void FakeJavaObject::ReturnBool(const std::string& method, bool value) { answers_[method] = value; }

void FakeJavaObject::Throw(const std::string& method, std::string exception) {
  answers_[method] = Thrown{std::move(exception)};
}

const FakeJavaObject::Answer* FakeJavaObject::Find(const std::string& method) const {
  auto found = answers_.find(method);
  // Points into the map, so a later setter for the same method changes what the pointer shows.
  return found == answers_.end() ? nullptr : &found->second;
}

Result<std::shared_ptr<JavaObject>> FakeJavaObject::CallObject(const std::string& method,
                                                               const std::vector<std::string>& args) {
  std::string call = name_ + "." + method + "(";
  // Arguments are joined unquoted: method open with a and b on an object named x logs "x.open(a,
  // b)".
  for (size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
  calls_->push_back(call + ")");

  const Answer* answer = Find(method);
  if (!answer) return Error{"java.lang.NoSuchMethodError: " + name_ + "." + method};
  if (auto* thrown = std::get_if<Thrown>(answer)) return Error{thrown->text};
  if (auto* object = std::get_if<std::shared_ptr<JavaObject>>(answer)) return *object;
  // Only a boolean is left by now; asking for the wrong kind is an error, not a conversion.
  return Error{"java.lang.ClassCastException: " + name_ + "." + method + " returns a boolean"};
}

Result<bool> FakeJavaObject::CallBool(const std::string& method) {
  calls_->push_back(name_ + "." + method + "()");
  const Answer* answer = Find(method);
  if (!answer) return Error{"java.lang.NoSuchMethodError: " + name_ + "." + method};
  if (auto* thrown = std::get_if<Thrown>(answer)) return Error{thrown->text};
  if (auto* value = std::get_if<bool>(answer)) return *value;
  return Error{"java.lang.ClassCastException: " + name_ + "." + method + " returns an object"};
}

}  // namespace kribble
