// KitSampleLoader: the default loader hands each sample to the audio engine.
#include "audioengine/KitSampleLoader.h"

#include "audioengine/AudioEngine.h"

void KitSampleLoader::loadAudioData(int slot, const std::string& filename, const tarvo::Value& userkit) {
  AudioEngine::instance().loadAudioData(slot, filename, userkit);
}
