// What the transport calls of collaborators built elsewhere: the MIDI and
// inter-app controllers' transport, the effect controller's start, the
// device's idle timer, and the interface page and stage for a host's start
// and stop. Defaults do nothing (no host, home page).
#pragma once

class TransportHost {
 public:
  virtual ~TransportHost() = default;
  virtual void midiPlay() {}
  virtual void midiStop() {}
  virtual void iaaPlay() {}
  virtual void iaaStop() {}
  virtual void effectControllerPlay() {}
  virtual void setIdleTimerDisabled(bool) {}
  // 0 home page, 1 stage page.
  virtual int currentPage() const { return 0; }
  virtual void stagePlay() {}
  virtual void stagePause() {}
};
