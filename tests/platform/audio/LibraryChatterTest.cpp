// The sound library's own error lines (ALSA looking for a card that is not
// there) stay off the terminal unless the log is verbose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/audio/AudioController.h"
#include "platform/audio/SdlAudioBackend.h"

using namespace tarvo;

TEST(LibraryChatter, AlsaErrorsStayOffTheTerminal) {
  // A machine without sound cards: ALSA reports every step of its failed search.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  {
    AudioController controller(std::make_unique<SdlAudioBackend>());
    std::string error;
    testing::internal::CaptureStderr();
    controller.open(&error);
    controller.close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

#include "platform/foundation/Log.h"

TEST(LibraryChatter, VerboseLogCarriesAlsaErrorsInItsOwnFormat) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  Log::setVerbose(true);
  {
    AudioController controller(std::make_unique<SdlAudioBackend>());
    std::string error;
    testing::internal::CaptureStderr();
    controller.open(&error);
    controller.close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    // Only where ALSA has something to say (no card): then it is in the log's format.
    if (said.find("ALSA ") != std::string::npos) {
      EXPECT_NE(said.find("[Line "), std::string::npos) << said;
    }
  }
  Log::setVerbose(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}
