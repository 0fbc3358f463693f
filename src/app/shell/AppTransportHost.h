// The interface's side of the transport: the page showing, and the current
// stage's play and pause when an inter-app host starts or stops playback on
// the stage page, the MIDI controller's play and stop, and the inter-app
// controller's transport hooks. The effect and idle-timer calls keep their idle defaults. Main thread only.
#pragma once

#include "audioengine/sequencer/TransportHost.h"

class AppTransportHost : public TransportHost {
 public:
  int currentPage() const override;
  // The transport asks only while the sequencer is stopped (play) or playing
  // (pause); the stage's play and pause toggle it through the engine once, so
  // the call does not come back here.
  void stagePlay() override;
  void stagePause() override;
  // The MIDI controller's transport.
  void midiPlay() override;
  void midiStop() override;
  // The inter-app controller learns that playback started or stopped here.
  void iaaPlay() override;
  void iaaStop() override;
};
