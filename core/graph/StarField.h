#pragma once

#include <array>
#include <vector>

// The star layers of the graph's night sky: three parallax layers of stars placed in a unit
// tile, made once from a fixed seed so that the sky is the same on every start.
namespace StarField {

struct Star {
  double x;      // place in the layer's square tile, [0, 1)
  double y;      // [0, 1)
  double size;   // diameter in points before zoom
  double phase;  // twinkle phase, radians
  double speed;  // twinkle speed, radians per second
  int tint;      // 0 the look's star ink, 1 bluish, 2 warm
  bool operator==(const Star&) const = default;
};

struct Layer {
  std::vector<Star> stars;
  double depth;       // parallax factor
  double brightness;  // peak opacity
  bool operator==(const Layer&) const = default;
};

// Far to near; made on first use (from any thread), then kept.
const std::array<Layer, 3>& layers();

}  // namespace StarField
