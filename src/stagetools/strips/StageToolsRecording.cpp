/*
 * Ties the REC button's look and its blink timer to the live recorder through one flag,
 * recording_. start() sets the flag once the recorder has agreed to run; end(), interrupt() and
 * the recorder's cancel notification lead back through toidle(), which undoes everything start()
 * set up.
 */
#include "stagetools/strips/StageToolsRecording.h"

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/LiveRecController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace look = ControlsLook;

StageToolsRecording::StageToolsRecording(MButton& recbutton) : button_(recbutton) {
  // The recorder cancels by itself when its file cannot be written.
  observers_.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kLiveRecCancelled, [this](const tarvo::Notification&) {
        // Both flags are tested, so a cancel notice changes nothing when the button is already
        // idle or the recorder is still running.
        if (recording_ && !LiveRecController::instance().isRecording) toidle();
      }));
}

StageToolsRecording::~StageToolsRecording() {
  // The timer's callback captures this, so it must not outlive the object.
  if (rectimer_) tarvo::RunLoop::main().cancelTimer(rectimer_);
}

bool StageToolsRecording::start() {
  if (recording_) return false;
  if (UIController::instance().diskspaceneeded(kSpaceNeededMiB)) return false;
  if (!LiveRecController::instance().start()) {
    TLOG("The live recording could not start");
    return false;
  }
  recording_ = true;
  button_.updatecolor(look::wine, look::winehigh);
  button_.updateimgwithfilepath("rec_on");
  // The direct recblink() call flips false to true: dark at 0 s, red at 0.5 s, dark again at 1 s.
  blinkdark_ = false;
  rectimer_ = tarvo::RunLoop::main().scheduleTimer(kBlinkInterval, true, [this] { recblink(); });
  recblink();
  return true;
}

bool StageToolsRecording::end() {
  if (!recording_) return false;
  LiveRecController::instance().stop();
  toidle();
  return true;
}

bool StageToolsRecording::interrupt() {
  if (!recording_) return false;
  LiveRecController::instance().interrupt();
  toidle();
  return true;
}

void StageToolsRecording::recblink() {
  blinkdark_ = !blinkdark_;
  if (blinkdark_)
    button_.updatecolor(look::nearblack, look::darkhigh);
  else
    button_.updatecolor(look::wine, look::winehigh);
}

void StageToolsRecording::toidle() {
  if (rectimer_) tarvo::RunLoop::main().cancelTimer(rectimer_);
  // Zero means no timer, so the destructor does not cancel it again.
  rectimer_ = 0;
  recording_ = false;
  blinkdark_ = false;
  button_.updatecolor(look::nearblack, look::darkhigh);
  button_.updateimgwithfilepath("rec_off");
}
