// What the Session and the SessionManager need from the sequencer and the sound
// engine: the sequencer's live pattern state (written into every archived
// Session), the engine's pause/resume and its per-track mixer table, and the
// refresh of the engine parts when the current Session changes.
//
// The engine wires one implementation in at start-up; without one (tests, tools)
// the Session falls back to its own fields and every engine call does nothing.
#pragma once

#include <memory>

class Session;

class SessionHost {
 public:
  virtual ~SessionHost() = default;

  // The host in use, or nullptr. Not owned.
  static SessionHost* current();
  static void setCurrent(SessionHost* host);

  // Sequencer live state.
  virtual int sequencerPatternSync() const = 0;
  virtual int sequencerCurrentPatternIndex() const = 0;
  virtual int sequencerCurrentSongIndex() const = 0;
  virtual void setSequencerCurrentTrackIndex(int row) = 0;
  virtual void setSequencerCurrentSongIndex(int index) = 0;
  virtual void setSequencerCurrentPatternIndex(int index) = 0;
  virtual void sequencerStopAndResetSong() = 0;

  // Sound engine.
  virtual void engineSetMixerVolume(float value, int track) = 0;
  virtual void engineSetMixerPan(float value, int track) = 0;
  // The value of the Session's pitch effect, for the engine's pitch filter.
  virtual void engineSetPitchFXVal(float) {}
  virtual void enginePauseFromSession() = 0;
  virtual void engineResumeFromSession() = 0;
  virtual void enginePause() = 0;
  virtual void engineResume() = 0;
  virtual void engineSetCurrentSession(std::shared_ptr<Session> session) = 0;
  // updateWithSession of the Sequencer, the AudioEngine and the EffectController, in this order.
  virtual void updateEnginePartsWithSession() = 0;

  // Application state.
  virtual bool applicationIsInBackground() const = 0;
};
