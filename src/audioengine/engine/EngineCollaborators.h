// Hook points for the engine's collaborators of the same subsystem that are built
// separately: the sequencer and transport, the session manager, the effect
// controller and the user defaults. Each answers an idle
// default so the engine runs alone (and in tests); the integration wires a
// subclass in with AudioEngine::setCollaborators() before initEngine().
#pragma once

#include <cstdint>
#include <memory>

#include "audioengine/EngineSettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

class Session;

class EngineCollaborators {
 public:
  virtual ~EngineCollaborators() = default;

  // Sequencer / transport.
  virtual bool sequencerIsPlaying() const { return false; }  // also read on the render thread
  virtual void playPause() {}  // toggles playback
  virtual void play() {}       // starts playback when stopped
  virtual void playFromMidi() {}  // a start received from MIDI
  virtual void stopFromMidi() {}  // a stop received from MIDI
  virtual int64_t sequencerRecordMode() const { return 0; }  // step-recording mode

  // Session manager: start-up, and the document the engine should use.
  virtual void sessionManagerInitEngine() {}
  virtual std::shared_ptr<Session> sessionManagerCurrentSession(const std::shared_ptr<Session>& engineSession) {
    return engineSession;
  }
  // Applies the current Session's master volume (setMasterVolume: of the transport).
  virtual void applySessionMasterVolume() {}
  // Sets the master volume (control value 0..1) and stores it in the current Session.
  virtual void setMasterVolume(float) {}

  // Effect controller: its part of building and tearing down the graph.
  virtual void effectControllerBuildEngine() {}
  virtual void effectControllerTeardownEngine() {}

  // User default "backgroundmode" (absent means NO).
  virtual bool backgroundModeOn() const {
    return tarvo::UserDefaults::standard().boolForKey(EngineSettingsKeys::kBackgroundMode);
  }
};
