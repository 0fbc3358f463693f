// Stage tests that read headless renders drawn with the pictures the build
// generates: the fixture points the bundle at them and starts the view clock
// afresh; helpers compare pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "StageFixture.h"
#include "platform/ui/Animator.h"

namespace stagetest {

// Largest difference of the colour channels of two pixels (0xAARRGGBB).
inline int colourDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  return d;
}

class GeneratedPicturesTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    tarvo::Animator::shared().resetForTests();
  }
  void TearDown() override {
    tarvo::Animator::shared().resetForTests();
    StageTest::TearDown();
  }
};

}  // namespace stagetest
