// The tutorial's short feedback notes and its two scripted note groups, played
// through a note player (the sound engine in the app, a recorder in tests).
// Delayed notes are main run-loop timers; they are not cancelled when the
// tutorial moves on or stops, only when the notes go away or are reset.
#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/RunLoop.h"

struct TutorialNote {
  int slot;
  float volume;
  float pitch;
  float length;  // fraction 0..1 of the sample
};

class TutorialNotes {
 public:
  using Player = std::function<void(const TutorialNote&)>;
  static constexpr float kRaisedPitch = 1.058604f;

  // By default notes go to the sound engine (pan 0.5, both effect sends off).
  TutorialNotes();
  ~TutorialNotes();
  TutorialNotes(const TutorialNotes&) = delete;
  TutorialNotes& operator=(const TutorialNotes&) = delete;
  // Back to a fresh state: default player and volume, no note waiting.
  void reset();
  void setPlayer(Player player) { player_ = std::move(player); }

  // The feedback note of the checks: three short notes in rotation, the third a little longer.
  void playsound();
  void playsound1();
  void playsound3();
  void playsound5();
  void playsound8();
  void playsoundrythmic6();
  // Step 1.1: notes at 0.1, 0.2 and 0.3 s.
  void playstartgroup();
  // The last substep of each step: one note at once, then at 0.1 and 0.2 s.
  void playendgroup();

  void resetrotation() { soundindex = 0; }
  void resetvolume() {
    kitvolume = 0.5f;
    kitlength = 1.0f;
  }

  int soundindex = 0;
  int kitinc = 0;
  float kitvolume = 0.5f;
  float kitlength = 1.0f;

 private:
  void play(int slot, float pitch);
  void groupsetup();
  void later(double seconds, void (TutorialNotes::*note)());
  void cancelwaiting();
  Player player_;
  std::vector<tarvo::RunLoop::TimerId> waiting_;
};
