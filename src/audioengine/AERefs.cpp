// Node base: references to the engine and its controller.
#include "audioengine/AERefs.h"

#include "audioengine/AudioEngine.h"

AERefs::AERefs() : audioEngine(&AudioEngine::instance()), audioController(audioEngine->audioController()) {}
