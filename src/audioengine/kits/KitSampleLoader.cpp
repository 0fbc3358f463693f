// KitSampleLoader: the default loader hands each sample to the audio engine.
#include "audioengine/kits/KitSampleLoader.h"

#include "audioengine/engine/AudioEngine.h"

void KitSampleLoader::loadAudioData(int slot, const std::string& filename, const tarvo::Value& userkit) {
  AudioEngine::instance().loadAudioData(slot, filename, userkit);
}

void KitSampleLoader::unloadAudioData(int slot) {
  AudioEngine::instance().unloadAudioData(slot);
}
