// Color: red, green, blue and alpha as floats from 0 to 1.
#pragma once

namespace kribble {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A button under the pointer shows lighter; one that is white already (a picture shown as it is)
// cannot, and shows a little darker instead.
constexpr Color HoveredColor(Color c) {
  constexpr float kLighten = 0.18f;
  constexpr float kDarken = 0.86f;
  if (c.r >= 0.99f && c.g >= 0.99f && c.b >= 0.99f) return {c.r * kDarken, c.g * kDarken, c.b * kDarken, c.a};
  return {c.r + (1 - c.r) * kLighten, c.g + (1 - c.g) * kLighten, c.b + (1 - c.b) * kLighten, c.a};
}

// A button held down by the pointer shows darker.
constexpr Color PressedColor(Color c) {
  constexpr float kDarken = 0.72f;
  return {c.r * kDarken, c.g * kDarken, c.b * kDarken, c.a};
}

}  // namespace kribble
