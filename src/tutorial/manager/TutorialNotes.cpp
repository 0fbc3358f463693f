#include "tutorial/manager/TutorialNotes.h"

#include "audioengine/engine/AudioEngine.h"

TutorialNotes::TutorialNotes()
    : player_([](const TutorialNote& n) {
        AudioEngine::instance().playSound(n.slot, n.volume, n.pitch, n.length, 0.5f, false, false);
      }) {}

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
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  loop.performAfterDelay(0.1, [this] { playsound1(); });
  loop.performAfterDelay(0.2, [this] { playsound3(); });
  loop.performAfterDelay(0.3, [this] { playsound5(); });
}

void TutorialNotes::playendgroup() {
  groupsetup();
  playsound3();
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  loop.performAfterDelay(0.1, [this] { playsound5(); });
  loop.performAfterDelay(0.2, [this] { playsound8(); });
}
