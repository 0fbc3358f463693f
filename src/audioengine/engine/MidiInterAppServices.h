// What the sound engine uses of the MIDI controller and the inter-app audio
// controller (the JACK client on the desktop). The defaults are the idle values:
// no host connected, no offsets. Methods marked "render thread" are called from
// the voice callbacks and must be lock-free and allocation-free.
#pragma once

#include <cstdint>

#include "audioengine/midi/MidiSyncState.h"

class MidiInterAppServices {
 public:
  virtual ~MidiInterAppServices() = default;

  // Inter-app controller.
  virtual void startEngine() {}                   // once, after the first start attempt
  virtual bool isConnected() const { return false; }
  virtual void play() {}                          // transport hook
  virtual void stop() {}
  virtual double framesOffset() const { return 0; }  // render thread

  // MIDI controller.
  virtual uint64_t syncFramesOffset() const {  // render thread
    return MidiSyncState::shared().syncFramesOffset.load(std::memory_order_relaxed);
  }
};
