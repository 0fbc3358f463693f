/*
 * Plays short notes by packing a slot, a pitch and the shared volume and length into a
 * TutorialNote for the player. Volume and length are read when a note plays, not when it is
 * queued. Delayed notes are main-loop timers whose ids are kept, so reset and destruction can
 * cancel them before their captured pointer goes stale.
 */
#include "tutorial/manager/TutorialNotes.h"

#include "audioengine/engine/AudioEngine.h"

namespace {

void playOnEngine(const TutorialNote& n) {
  AudioEngine::instance().playSound(n.slot, n.volume, n.pitch, n.length, 0.5f, false, false);
}

}  // namespace

TutorialNotes::TutorialNotes() : player_(playOnEngine) {}

TutorialNotes::~TutorialNotes() {
  cancelwaiting();
}

void TutorialNotes::reset() {
  cancelwaiting();
  player_ = playOnEngine;
  soundindex = kitinc = 0;
  resetvolume();
}

void TutorialNotes::later(double seconds, void (TutorialNotes::*note)()) {
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  // Drops the ids of timers that have already fired, so the list does not grow with every group
  // played.
  std::erase_if(waiting_, [&loop](tarvo::RunLoop::TimerId id) { return !loop.isTimerScheduled(id); });
  waiting_.push_back(loop.performAfterDelay(seconds, [this, note] { (this->*note)(); }));
}

void TutorialNotes::cancelwaiting() {
  for (tarvo::RunLoop::TimerId id : waiting_) tarvo::RunLoop::main().cancelTimer(id);
  waiting_.clear();
}

void TutorialNotes::play(int slot, float pitch) {
  if (player_) player_({slot, kitvolume, pitch, kitlength});
}

void TutorialNotes::playsound1() {
  play(kitinc, 1.0f);
}
void TutorialNotes::playsound3() {
  play(kitinc + 1, kRaisedPitch);
}
void TutorialNotes::playsound5() {
  play(kitinc + 3, kRaisedPitch);
}
void TutorialNotes::playsound8() {
  play(kitinc, 2.0f);
}
void TutorialNotes::playsoundrythmic6() {
  play(23, 1.0f);
}

// With kitinc 12, successive calls play slots 12, 13 and 15, then 12 again. The length is set on
// every call because the third note leaves 0.04 behind.
void TutorialNotes::playsound() {
  kitlength = 0.025f;
  switch (soundindex % 3) {
    case 0: playsound1(); break;
    case 1: playsound3(); break;
    default:
      kitlength = 0.04f;
      playsound5();
      break;
  }
  ++soundindex;
}

void TutorialNotes::groupsetup() {
  // Slots 12..17 hold the six samples of the kit of shape family 2.
  kitinc = 12;
  kitvolume = 0.5f;
  kitlength = 1.0f;
}

void TutorialNotes::playstartgroup() {
  groupsetup();
  later(0.1, &TutorialNotes::playsound1);
  later(0.2, &TutorialNotes::playsound3);
  later(0.3, &TutorialNotes::playsound5);
}

// Slot 13 sounds at once, then 15, then 12 at double pitch.
void TutorialNotes::playendgroup() {
  groupsetup();
  playsound3();
  later(0.1, &TutorialNotes::playsound5);
  later(0.2, &TutorialNotes::playsound8);
}
