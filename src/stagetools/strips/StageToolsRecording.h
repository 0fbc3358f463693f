// The REC button's live recording: starts the live recorder when there is
// room on the disk, blinks the button between dark and red every 0.5 s while
// it records (dark first), and ends the recording (the file is finished and
// kept), for the export popup or, when the stage page goes away, for the
// recordings to keep as a quit keeps it. A recording the recorder gives up by
// itself (a write error) brings the button back to idle. Main thread only.
#pragma once

#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"

class MButton;

class StageToolsRecording {
 public:
  static constexpr double kBlinkInterval = 0.5;
  static constexpr float kSpaceNeededMiB = 200;

  // The button is the bar's and outlives this object.
  explicit StageToolsRecording(MButton& recbutton);
  ~StageToolsRecording();
  StageToolsRecording(const StageToolsRecording&) = delete;
  StageToolsRecording& operator=(const StageToolsRecording&) = delete;

  bool recording() const { return recording_; }
  // False (with the free-space alert, or because the recorder could not open
  // its file) when no recording started.
  bool start();
  // Asks the recorder to finish the file. False when nothing was recording.
  bool end();
  // Finishes the file at once, still marked as in progress (the stage page
  // goes away). False when nothing was recording.
  bool interrupt();
  // Whether the button shows its dark phase (true) or its red one.
  bool blinkdark() const { return blinkdark_; }

 private:
  void recblink();
  void toidle();

  MButton& button_;
  bool recording_ = false;
  bool blinkdark_ = false;
  tarvo::RunLoop::TimerId rectimer_ = 0;
  std::vector<tarvo::ObserverToken> observers_;
};
