// Fills the shape image cache of UIController without holding up the first
// frame: the pictures (about two hundred PNGs, up to 200 pixels) are decoded in
// parallel on the global queue and put into the cache on the main thread as
// each one arrives. Until a picture is in, its first user decodes it itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

class ShapeImageCacheLoader {
 public:
  // Starts the decoding of every name of UIController::shapesprefillnames().
  static void start();
  // Pictures still on their way (tests wait for 0).
  static size_t pending();

 private:
  static std::shared_ptr<std::atomic<size_t>>& counter();
};
