// Base of every audio node of the engine (voice channel, effect return, output
// receiver, timing receiver, sample slot): the references a render callback needs
// to reach the engine without going through the singleton, and the node's indices.
// The engine owns its nodes and outlives them, so the references are plain pointers.
#pragma once

#include <cstdint>

namespace tarvo {
class AudioController;
}
class AudioEngine;

class AERefs {
 public:
  // Takes the engine singleton and its audio controller: create nodes only after
  // the engine made its controller.
  AERefs();
  virtual ~AERefs() = default;

  AudioEngine* audioEngine = nullptr;
  tarvo::AudioController* audioController = nullptr;
  int64_t trackIndex = -1;
  int64_t effectIndex = -1;
  int64_t synthIndex = -1;
  int64_t type = -1;
  int64_t channelType = -1;
  int64_t index = -1;
  float level = 0.666f;
  float panL = 0.5f;
  float panR = 0.5f;
};
