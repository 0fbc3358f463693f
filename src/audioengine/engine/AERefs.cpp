// Node base: references to the engine and its controller.
#include "audioengine/engine/AERefs.h"

#include "audioengine/engine/AudioEngine.h"

AERefs::AERefs() : audioEngine(&AudioEngine::instance()), audioController(audioEngine->audioController()) {}
