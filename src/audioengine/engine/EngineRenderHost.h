// The sound engine's state that its render-thread nodes read once per buffer.
// Calls are made on the render thread and must not block.
#pragma once

#include <cstdint>

class EngineRenderHost {
 public:
  virtual ~EngineRenderHost() = default;
  virtual bool isRunning() const = 0;
  // The engine's `buffersize`: the frame count of the last buffer.
  virtual void setBufferSize(int64_t frames) = 0;
  // From the output receiver: the device plays silence over the first `frames`
  // frames of the block being received.
  virtual void silenceOutput(uint32_t frames) = 0;
};
