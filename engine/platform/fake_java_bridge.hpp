// FakeJavaBridge: a scripted Java bridge for tests; static fields give fake objects, every call is
// recorded.
//
// How Java-side errors arrive: GetStaticObject, JavaObject::CallObject and JavaObject::CallBool
// return an error Result carrying the exception's text; nothing is thrown. Java null is an ok
// Result holding a null pointer.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/platform/fake_java_object.hpp"
#include "engine/platform/platform.hpp"

namespace kribble {

class FakeJavaBridge final : public JavaBridge {
 public:
  FakeJavaBridge() : calls_(std::make_shared<JavaCallLog>()) {}

  // An object whose calls land in this bridge's log; name is how the log shows it.
  std::shared_ptr<FakeJavaObject> MakeObject(std::string name) {
    return std::make_shared<FakeJavaObject>(std::move(name), calls_);
  }
  // A field never set reads as Java null.
  void SetStaticObject(const std::string& className, const std::string& field, std::shared_ptr<JavaObject> object);
  void ThrowOnStaticObject(const std::string& className, const std::string& field, std::string exception);

  Result<std::shared_ptr<JavaObject>> GetStaticObject(const std::string& className, const std::string& field) override;

  const JavaCallLog& calls() const { return *calls_; }
  void ClearCalls() { calls_->clear(); }

 private:
  struct Field {
    std::shared_ptr<JavaObject> object;
    std::string exception;  // non-empty: reading the field fails
  };
  std::shared_ptr<JavaCallLog> calls_;
  std::map<std::pair<std::string, std::string>, Field> fields_;
};

}  // namespace kribble
