/*
 * Fills the star layers from one seeded generator, going from many small, dim stars to few large,
 * bright ones. The static in layers() is initialized once, even when several threads call it first
 * together.
 */
#include "core/graph/StarField.h"

#include <numbers>

#include "core/graph/SeededRandom.h"

namespace StarField {

const std::array<Layer, 3>& layers() {
  static const std::array<Layer, 3> made = [] {
    struct Spec {
      int count;
      double low, high, depth, brightness;
    };
    constexpr Spec specs[3] = {
        {140, 0.5, 1.1, 0.06, 0.55}, {70, 0.9, 1.6, 0.18, 0.75}, {28, 1.4, 2.4, 0.38, 0.95}};
    SeededRandom random(0x3C9A41);
    std::array<Layer, 3> out;
    for (int l = 0; l < 3; ++l) {
      const Spec& spec = specs[l];
      out[size_t(l)].depth = spec.depth;
      out[size_t(l)].brightness = spec.brightness;
      out[size_t(l)].stars.reserve(size_t(spec.count));
      for (int i = 0; i < spec.count; ++i) {
        Star star{};
        star.x = random.unit();
        star.y = random.unit();
        star.size = spec.low + (spec.high - spec.low) * random.unit();
        star.phase = 2 * std::numbers::pi * random.unit();
        star.speed = 0.6 + 2.2 * random.unit();
        // Tint 0 has a chance of 70 %, 1 and 2 have 15 % each. A star takes six or seven draws, so
        // adding or reordering one changes the stars after it.
        star.tint = random.unit() < 0.7 ? 0 : (random.unit() < 0.5 ? 1 : 2);
        out[size_t(l)].stars.push_back(star);
      }
    }
    return out;
  }();
  return made;
}

}  // namespace StarField
