// FakeJavaObject: a scripted Java object for tests of code that talks to Android through the bridge.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/platform/platform.hpp"

namespace kribble {

// Every call made on fake objects and the fake bridge, as text lines in call order:
//   "GetStaticObject <class>.<field>", "<object>.<method>(<arg>, <arg>)", "<object>.<method>()".
using JavaCallLog = std::vector<std::string>;

class FakeJavaObject final : public JavaObject {
 public:
  FakeJavaObject(std::string name, std::shared_ptr<JavaCallLog> calls) : name_(std::move(name)), calls_(std::move(calls)) {}

  // What a method gives; the last setting for a method wins. A method never set fails with
  // "java.lang.NoSuchMethodError: <name>.<method>", as an unknown method would on Android.
  void ReturnObject(const std::string& method, std::shared_ptr<JavaObject> object);  // null: Java null
  void ReturnBool(const std::string& method, bool value);
  // The call fails the way a thrown Java exception is reported: an error Result with this text.
  void Throw(const std::string& method, std::string exception);

  Result<std::shared_ptr<JavaObject>> CallObject(const std::string& method, const std::vector<std::string>& args) override;
  Result<bool> CallBool(const std::string& method) override;

  const std::string& name() const { return name_; }

 private:
  struct Thrown {
    std::string text;
  };
  using Answer = std::variant<std::shared_ptr<JavaObject>, bool, Thrown>;
  const Answer* Find(const std::string& method) const;

  std::string name_;
  std::shared_ptr<JavaCallLog> calls_;
  std::map<std::string, Answer> answers_;
};

}  // namespace kribble
