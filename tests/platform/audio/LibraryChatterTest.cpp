// The sound library's own error lines (ALSA looking for a card that is not
// there) stay off the terminal unless the log is verbose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/audio/AudioController.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/foundation/Log.h"

using namespace tarvo;

namespace {

// What opening and closing the sound device through ALSA writes to the terminal.
std::string terminalWhileOpeningWithAlsa() {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  std::string said;
  {
    AudioController controller(std::make_unique<SdlAudioBackend>());
    std::string error;
    ::testing::internal::CaptureStderr();
    controller.open(&error);
    controller.close();
    said = ::testing::internal::GetCapturedStderr();
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return said;
}

}  // namespace

TEST(LibraryChatter, AlsaErrorsStayOffTheTerminal) {
  // A machine without sound cards: ALSA reports every step of its failed search.
  const std::string said = terminalWhileOpeningWithAlsa();
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

TEST(LibraryChatter, VerboseLogCarriesAlsaErrorsInItsOwnFormat) {
  Log::setVerbose(true);
  const std::string said = terminalWhileOpeningWithAlsa();
  Log::setVerbose(false);
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  // Only where ALSA has something to say (no card): then it is in the log's format.
  if (said.find("ALSA ") != std::string::npos) {
    EXPECT_NE(said.find("[Line "), std::string::npos) << said;
  }
}
