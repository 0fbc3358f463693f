// The top bar: the container of every tool strip of the stage page, laid over
// the stage. It owns the five strips (command bar, shapes palette, object
// toolbar, timeline strip, sampler bar), builds the corner buttons (back, full
// screen, help) and the tutorial's skip and next-step buttons, and is the one
// place that shows, hides and fades the strips. It keeps no model: whether the
// tools show is the command bar's alpha (exactly 1), whether the stage is full
// screen is UIController's `stagefullscreen`. Driven by notifications, main
// thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsStrip.h"

class MButton;

class StageToolsView : public tarvo::View {
 public:
  struct Strips {
    std::shared_ptr<StageToolsCommandView> command;
    std::shared_ptr<StageToolsStrip> shapes;    // the shapes palette
    std::shared_ptr<StageToolsStrip> shape;     // the selected-object toolbar
    std::shared_ptr<StageToolsStrip> timeline;  // the timeline strip
    std::shared_ptr<StageToolsStrip> sampler;   // the sampler bar
  };

  // Lays the strips out in the screen and builds the corner buttons; hidden
  // until the first STAGETOOLS_SHOW.
  explicit StageToolsView(Strips strips);
  ~StageToolsView() override;

  void show();
  void home();
  void help();
  void fullscreen();
  void skin_update();
  void shapeshow(const tarvo::Value& object);
  void commanddisplay();
  void commandshow();
  void shapesdisplay() {}
  void timelinedisplay();
  void tutorial_next_show();
  void tutorialnext();
  void tutorial_skip();
  void tutorial_skip_update(const std::string& text);

  // Whether the tools show (the command bar at alpha exactly 1).
  bool toolsshown() const;

  const Strips& strips() const { return strips_; }
  MButton* backbutton() const { return backbutton_.get(); }
  MButton* fullscreenbutton() const { return fullscreenbutton_.get(); }
  MButton* helpbutton() const { return helpbutton_.get(); }
  MButton* tutorialskipbutton() const { return tutorialskipbutton_.get(); }
  tarvo::Button* tutorialscreenbutton() const { return tutorialscreenbutton_.get(); }

  // The name of the full-screen button's current picture.
  const std::string& fullscreenimagename() const { return fullscreenimagename_; }

 private:
  void buildcornerbuttons();
  void registerobservers();
  void setfullscreenimage(const std::string& name);
  void setcornersalpha(double a);
  void sethidden(const std::shared_ptr<StageToolsStrip>& strip, bool hidden);
  std::shared_ptr<StageToolsStrip> command() const { return strips_.command; }
  StageToolsStrip* shapes() const { return strips_.shapes.get(); }
  StageToolsStrip* timeline() const { return strips_.timeline.get(); }
  StageToolsStrip* sampler() const { return strips_.sampler.get(); }

  Strips strips_;
  std::shared_ptr<MButton> backbutton_, fullscreenbutton_, helpbutton_, tutorialskipbutton_;
  std::shared_ptr<tarvo::Button> tutorialscreenbutton_;
  std::string fullscreenimagename_;
  std::vector<tarvo::ObserverToken> observers_;
};
