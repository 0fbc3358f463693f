// TutorialManager: the interactive tutorial over the stage page. Holds whether
// it runs, the step (0..3, shown as Step 1..4) and substep, where it was
// started from and the counters of the current exercise; starts, stops and
// moves it on, hands the overlay its texts and plays feedback notes.
//
// It is every tutorial seam of the app at once: the stage's (gesture gate and
// touch, swallow and bounds reports), the controls' and the stage tools' (tool
// gate and reports, skip and next) and the root view controller's (start).
// The script of each substep is TutorialScript, the rules of the reports are
// TutorialChecks. While it is not active every gate allows everything and
// every report does nothing. Main thread only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>
#include <string>

#include "app/services/TutorialManagerServices.h"
#include "platform/foundation/RunLoop.h"
#include "stage/world/TutorialServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"
#include "tutorial/manager/TutorialNotes.h"
#include "tutorial/manager/TutorialTexts.h"

class MStage;
class StageCameraSlide;

class TutorialManager : public TutorialServices,
                        public StageToolsTutorialServices,
                        public TutorialManagerServices {
 public:
  static constexpr int kStepCount = 4;
  static constexpr int kSubstepCounts[kStepCount] = {9, 8, 10, 5};

  // The app's (its assembly owns it), else one made on first use.
  static TutorialManager& instance();
  // Back to the state of a fresh process (stopped, inactive, counters 0).
  static void resetForTests();

  TutorialManager();
  // Cancels the delayed script steps, which point at it.
  ~TutorialManager() override;

  // --- state ---
  bool active() const override { return active_; }
  void setActive(bool active) override { active_ = active; }
  int currentstep() const override { return currentstep_; }
  int currentsubstep() const override { return currentsubstep_; }
  int frompage() const override { return frompage_; }
  bool toolstouched() const { return toolstouched_; }

  // --- life cycle ---
  void start(int frompage, const std::string& fromsongfilename) override;
  void stop() override;
  // Applies the script of the current step and substep.
  void stepupdate();
  void stepnext() override;
  std::string getfromsongfilename() const override { return fromsongfilename_; }
  TutorialTexts gettexts() const { return TutorialTexts::forstep(currentstep_, currentsubstep_); }

  // --- gates and reports ---
  bool touchesactionenabled(int gesture) const override;
  bool toolsactionenabled(int action) const override;
  void checktouchesaction(int action) override;
  void checktoolsaction(int action) override;
  void shapes_boundsremove() override;

  // --- delayed script steps (cancelled by stop and by the next substep) ---
  void showshapetoolbar();
  void selectsourceandshowshapetoolbar();
  void performscriptafterdelay(double seconds, void (TutorialManager::*step)());

  // --- what the script and the checks work with ---
  // The stage page's stage, null without one (stage operations are then skipped).
  static MStage* stage();
  TutorialNotes& notes() { return notes_; }
  // Note: the feedback note.
  void note() { notes_.playsound(); }
  // Moves to the next substep and runs its script (after the physics step
  // when the stage's space is locked now).
  void advance();
  void gotosubstep(int substep);
  // First use of the awaited tool: a note, the overlay restarts its animation.
  void latch();
  void setToolstouched(bool t) { toolstouched_ = t; }
  // Moves the stage camera back to the middle of the screen at zoom 0.25.
  void recentre(MStage& stage);

  cpVect initpos = cpvzero;
  int setswipecount = 0;
  int blackholeremovecount = 0;

 private:
  void reset();
  void canceldelayedscript();
  void boundsremovecheck();

  bool active_ = false;
  int currentstep_ = 0;
  int currentsubstep_ = 0;
  int frompage_ = 0;
  bool toolstouched_ = false;
  std::string fromsongfilename_;
  TutorialNotes notes_;
  tarvo::RunLoop::TimerId scripttimer_ = 0;
  std::unique_ptr<StageCameraSlide> slide_;
  MStage* slidestage_ = nullptr;
};
