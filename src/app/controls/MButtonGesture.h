// The press recogniser of MButton: a long press with no minimum duration, so
// it reports the press as it begins, moves and ends. Once a drag handover is
// armed it forwards the press's touches to the current stage's touch handler,
// before its own handling of each event, so the button's action for that
// event already sees the updated flags.
#pragma once

#include "platform/ui/LongPressRecognizer.h"

class MButtonGesture : public tarvo::LongPressRecognizer {
 public:
  explicit MButtonGesture(Action action = {});

  bool transfertouches_start = false;    // armed: forwarding starts with the next move
  bool transfertouches_started = false;  // the touches are being forwarded

 protected:
  void moved(const tarvo::Touch& t) override;
  void ended(const tarvo::Touch& t) override;
  void cancelled(const tarvo::Touch& t) override;
};
