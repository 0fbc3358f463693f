// Drag handover: on the first move after arming, the stage's touch handler
// gets began then moved with the same touches (it treats the touch as one
// that began on the stage); later moves and the end follow.
#include "app/controls/MButtonGesture.h"

#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"

MButtonGesture::MButtonGesture(Action action) : LongPressRecognizer(std::move(action)) {
  minimumPressDuration = 0;
}

void MButtonGesture::moved(const tarvo::Touch& t) {
  tarvo::TouchSet set{&t};
  StageServices* stage = AppServices::stage();
  if (transfertouches_start) {
    transfertouches_start = false;
    if (stage) {
      stage->touches_began(set);
      stage->touches_moved(set);
    }
    transfertouches_started = true;
  } else if (transfertouches_started) {
    if (stage) stage->touches_moved(set);
  }
  LongPressRecognizer::moved(t);
}

void MButtonGesture::ended(const tarvo::Touch& t) {
  if (transfertouches_started) {
    tarvo::TouchSet set{&t};
    if (StageServices* stage = AppServices::stage()) stage->touches_ended(set);
  }
  LongPressRecognizer::ended(t);
}

void MButtonGesture::cancelled(const tarvo::Touch& t) {
  if (transfertouches_started) {
    tarvo::TouchSet set{&t};
    if (StageServices* stage = AppServices::stage()) stage->touches_ended(set);
  }
  LongPressRecognizer::cancelled(t);
}
