// InFocusDisplay: what the push SDK does with a notification that arrives while the app is in front.
#pragma once

namespace kribble {

enum class InFocusDisplay { None, InAppAlert, Notification };

}  // namespace kribble
