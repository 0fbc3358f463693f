// TutorialView: the overlay that shows the running tutorial over the stage
// page: the step's title and the substep's text in the upper band, a hand that
// demonstrates the awaited gesture (or a ring over the awaited tool) and, at
// the end of a step, an image inviting to go on. It follows the manager's
// notifications and never changes the tutorial. Touches pass through it.
// Its pictures are read from their files when it shows and let go when it hides.
//
// Each update blocks the root view's input until the substep's demonstration
// starts (0.4 s after a title or text change, at once otherwise). While a
// stage popup is open the title and the text stand clear of it, above or
// below, so both the popup and the instruction read.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "tutorial/overlay/TutorialViewLayout.h"

class OverlayDemonstrations;
class HandDemonstrations;
class ViewController;

class TutorialView : public tarvo::View {
 public:
  static constexpr double kShownAlpha = 0.9;
  static constexpr double kDispatchDelay = 0.4;

  // Built for the current screen (UIController), hidden, observing the tutorial.
  static std::shared_ptr<TutorialView> make();
  // Hangs a new overlay on the root view's tutorial mount.
  static std::shared_ptr<TutorialView> install(ViewController& vc);
  ~TutorialView() override;

  void show();
  void hide();
  void stepupdate();
  void hide_for_popups();
  void restore_from_popups();
  void stepsupdatetitle();
  void stepupdateprocess();
  // True once the tutorial has left that step and substep (a demonstration's chain stops then).
  bool doreturn(int step, int substep) const;
  // The title and the text move clear of the open stage popup, or back to their band without one.
  void placetexts();

  tarvo::Label& titlelabel() const { return *titlelabel_; }
  tarvo::Label& textlabel() const { return *textlabel_; }
  tarvo::View& handview() const { return *handview_; }
  tarvo::ImageView& handimgview() const { return *handimgview_; }
  tarvo::ImageView& highlightimgview() const { return *highlightimgview_; }
  tarvo::ImageView& nextimgview() const { return *nextimgview_; }
  // The eight hand pictures: hand, touch, hand2, touch2, hand3, touch3, pinch in, pinch out.
  const std::vector<std::shared_ptr<tarvo::ImageView>>& handimages() const { return handimages_; }
  // The step and substep shown now; how many demonstrations started, and the last one's.
  int shownstep() const { return currentstep_; }
  int shownsubstep() const { return currentsubstep_; }
  int dispatchcount() const { return dispatchcount_; }
  bool dispatchpending() const { return dispatchtimer_ != 0; }
  // The picture the end-of-step image shows ("" when none).
  const std::string& nextimage() const { return nextimage_; }

  int touchcount = 0;
  float stageratio = 1;
  float gap = 0;

 protected:
  TutorialView();

  // --- hand demonstrations, one per substep (internal numbers) ---
  void anim_0_0();
  void anim_0_1();
  void anim_0_2();
  void anim_0_3();
  void anim_0_4();
  void anim_0_5();
  void anim_0_6();
  void anim_0_7();
  void anim_1_0();
  void anim_1_1();
  void anim_1_2();
  void anim_1_3();
  void anim_1_4();
  void anim_1_5();
  void anim_1_6();
  void anim_2_0();
  void anim_2_1();
  void anim_2_2();
  void anim_2_3();
  void anim_2_4();
  void anim_2_5();
  void anim_2_6();
  void anim_2_7();
  void anim_2_8();
  void anim_3_0();
  void anim_3_1();
  void anim_3_2();
  void anim_3_3();
  void anim_3_1_updatepos();

 public:
  // The engine that plays the demonstrations (made at the first use).
  HandDemonstrations& demonstrations();

 private:
  void rundemonstration(int step, int substep);
  std::shared_ptr<OverlayDemonstrations> demonstrations_;
  void build();
  void observe();
  void shownext(const std::string& image);
  void setrootinput(bool enabled);
  void canceldispatch();
  // placetexts() once the popup that is opening or closing has done so.
  void placetextslater();

  std::shared_ptr<tarvo::Label> titlelabel_, textlabel_;
  std::shared_ptr<tarvo::View> handview_;
  std::shared_ptr<tarvo::ImageView> handimgview_, highlightimgview_, nextimgview_;
  std::vector<std::shared_ptr<tarvo::ImageView>> handimages_;
  int currentstep_ = 0;
  int currentsubstep_ = 0;
  int dispatchcount_ = 0;
  std::string nextimage_;
  tarvo::RunLoop::TimerId dispatchtimer_ = 0;
  tarvo::RunLoop::TimerId placetimer_ = 0;
  TutorialViewLayout layout_;
  std::vector<tarvo::ObserverToken> observers_;
};
