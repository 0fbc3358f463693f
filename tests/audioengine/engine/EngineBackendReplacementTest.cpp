// A back end whose system went away for good is replaced on the next audio
// system reset by what the factory gives then; a factory that gives nothing
// leaves the engine on its default back end; a back end still there is kept.
#include <gtest/gtest.h>

#include "audioengine/EngineFixture.h"

using namespace enginetest;

namespace {

struct LosableBackend : tarvo::OfflineAudioBackend {
  bool lost = false;
  const char* name() const override { return "losable"; }
  bool isLost() const override { return lost; }
};

class EngineBackendReplacement : public EngineTest {};

TEST_F(EngineBackendReplacement, AResetReplacesALostBackEndWithTheFactorysNext) {
  int made = 0;
  LosableBackend* first = nullptr;
  backendFactory = [&]() -> std::unique_ptr<tarvo::AudioBackend> {
    if (++made == 1) {
      auto b = std::make_unique<LosableBackend>();
      first = b.get();
      return b;
    }
    return std::make_unique<tarvo::OfflineAudioBackend>();
  };
  AudioEngine& e = startEngine();
  ASSERT_STREQ(e.audioController()->backend().name(), "losable");
  // Not lost: a reset keeps the back end.
  e.audioSession().mediaServicesWereReset();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(&e.audioController()->backend(), first);
  first->lost = true;
  e.audioSession().mediaServicesWereReset();
  EXPECT_EQ(made, 2);
  EXPECT_STREQ(e.audioController()->backend().name(), "offline");
  EXPECT_TRUE(e.isRunning());
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  EXPECT_FLOAT_EQ(render(256).left()[3], ramp(0, 3));
}

TEST_F(EngineBackendReplacement, AFactoryThatGivesNothingLeavesTheDefaultBackEnd) {
  backendFactory = [] { return std::unique_ptr<tarvo::AudioBackend>(); };
  AudioEngine& e = startEngine();
  EXPECT_STREQ(e.audioController()->backend().name(), "sdl");
}

}  // namespace
