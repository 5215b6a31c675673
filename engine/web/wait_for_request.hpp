// WaitForRequest: a routine wait that ends in the first routine step after a web request is done.
//
//   auto request = WebRequest::Get(engine().Get<WebClient>(), url);
//   request->Send();
//   co_await WaitForRequest(*request);
//
// It holds only a plain pointer: g++ 12 destroys a co_await operand twice when it owns anything
// (a lambda capturing a shared_ptr frees the request early), so the routine's own local keeps the
// request alive instead.
#pragma once

#include "engine/core/routine.hpp"
#include "engine/web/web_request.hpp"

namespace kribble {

struct WaitForRequest {
  explicit WaitForRequest(const WebRequest& request) : request(&request) {}
  const WebRequest* request;

  bool await_ready() noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) noexcept {
    RoutineState* s = &StateOf(h);
    s->BeginWait(RoutineState::Wait::Predicate, h);
    s->predicate = [](void* context) { return static_cast<const WebRequest*>(context)->isDone(); };
    s->predicateContext = const_cast<WebRequest*>(request);
  }
  void await_resume() noexcept {}
};

}  // namespace kribble
