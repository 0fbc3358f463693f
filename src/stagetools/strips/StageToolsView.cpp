/*
 * Holds the strips and the corner buttons of the stage page and decides which of them show.
 * Notifications drive nearly all of it: registerobservers() binds each name to a method or to a
 * small visibility change. Three separate means are in play: a strip's own show() and hide(), its
 * alpha for full screen, and the hidden flag for the tutorial. The command bar's alpha doubles as
 * the record of whether the tools are shown, so skin_update() and fullscreen() depend on it being
 * set before they read it.
 */
#include "stagetools/strips/StageToolsView.h"

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "stage/StageNotifications.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/services/StageToolsServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StripPlacement.h"

using namespace tarvo;

namespace {

void post(const char* name) {
  NotificationCenter::defaultCenter().post(name);
}

// Half the width by which the layout exceeds the real screen: 1024 against 960 gives 32 points at
// each side. It is zero on iPhone X, where buildcornerbuttons() shifts the buttons by 25 instead.
double sidemargin(const UIController& ui) {
  return ui.isiPhoneX() ? 0 : (ui.screensize.width - ui.realscreensize.width) / 2;
}

}  // namespace

StageToolsView::StageToolsView(Strips strips)
    : View(Rect{0, 0, UIController::instance().screensize.width, UIController::instance().screensize.height}),
      strips_(std::move(strips)) {
  const UIController& ui = UIController::instance();
  // Touches on the bar's empty parts go on to the stage through the responder
  // chain, every finger of them: a pinch begins with two fingers on it.
  setMultipleTouchEnabled(true);
  // Stays hidden until the show notification calls show().
  setHidden(true);
  setAlpha(0.9);
  if (ui.isiPhoneX()) {
    setFrame({0, 0, StripPlacement::pagewidth(), 320});
    // Black bands 25 points wide cover both side edges; the corner buttons are moved inwards by
    // the same 25 to clear them.
    for (double x : {0.0, StripPlacement::pagewidth() - 25}) {
      auto band = std::make_shared<View>(Rect{x, 0, 25, ui.screensize.height});
      band->setBackgroundColor(Color::black());
      addSubview(band);
    }
  }
  // The order is the stacking order, later strips over earlier ones. Strips may be null and are
  // skipped, which is why the methods below test each pointer.
  for (const std::shared_ptr<StageToolsStrip>& strip :
       {strips_.timeline, strips_.sampler, command(), strips_.shape, strips_.shapes})
    if (strip) addSubview(strip);
  // Must follow the loop above: the corner buttons are inserted beneath the shapes strip, which
  // has to be a subview by then.
  buildcornerbuttons();
  registerobservers();
}

StageToolsView::~StageToolsView() {
  // The callbacks capture this and use the strips and buttons, so the tokens go first, while those
  // members still exist.
  observers_.clear();
}

void StageToolsView::buildcornerbuttons() {
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio, W = StripPlacement::pagewidth(), H = ui.screensize.height, m = sidemargin(ui);
  using namespace ControlsLook;
  // Without a shapes strip there is nothing to insert beneath, and the corner buttons go on top.
  const View* below = strips_.shapes.get();
  auto corner = [&](const Rect& frame, const char* role, const std::string& title, const std::string& image) {
    auto b = std::make_shared<MButton>(frame, role, title, image, nearblack, darkhigh);
    b->setAlpha(0.25);
    if (below)
      insertSubviewBelow(b, below);
    else
      addSubview(b);
    return b;
  };
  backbutton_ = corner({m, 0, 50 * u, 50 * u}, StageToolsNotifications::kRoleStageBack, "", "back");
  fullscreenbutton_ = corner({W - m - 50 * u, 0, 50 * u, 50 * u},
                             StageToolsNotifications::kRoleStageFullscreen, "", "fullscreen");
  fullscreenimagename_ = "fullscreen";
  helpbutton_ =
      corner({W - m - 50 * u, H - 50 * u, 50 * u, 50 * u}, StageToolsNotifications::kRoleStageHelp, "?", "");

  // The tutorial's next-step button covers the screen; it takes touches only
  // while it shows (a transparent view is not hit).
  tutorialscreenbutton_ = std::make_shared<Button>(Rect{0, 0, W, H});
  tutorialscreenbutton_->setImage(Image::named("tutorial_next"));
  tutorialscreenbutton_->setAlpha(0);
  tutorialscreenbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { tutorialnext(); });
  addSubview(tutorialscreenbutton_);

  // Centred on the left edge: with H = 320 and u = 1 it runs from y = 85 to 235. The text has one
  // letter per line to fit the 50-point width.
  tutorialskipbutton_ =
      std::make_shared<MButton>(Rect{m, H / 2 - 75 * u, 50 * u, 150 * u},
                                StageToolsNotifications::kRoleTutorialSkip, "S\nK\nI\nP", "", wine, winehigh);
  // French and German get the smaller size, 14 instead of 22 before scaling.
  const bool narrowfont = ui.language == "fr" || ui.language == "de";
  tutorialskipbutton_->updatefont(Font(fontMedium, (narrowfont ? 14 : 22) * u));
  tutorialskipbutton_->setverticaltext();
  addSubview(tutorialskipbutton_);

  if (ui.isiPhoneX()) {
    for (auto* b : {backbutton_.get(), tutorialskipbutton_.get()})
      b->setCenter({b->center().x + 25, b->center().y});
    for (auto* b : {fullscreenbutton_.get(), helpbutton_.get()})
      b->setCenter({b->center().x - 25, b->center().y});
    tutorialscreenbutton_->setFrame({0, 0, StripPlacement::pagewidth(), 320});
  }
}

void StageToolsView::registerobservers() {
  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  // Makes a callback from a pointer to a member of Strips, so the strip is looked up when the
  // notification arrives. The command bar has its own lambdas below because its field has another
  // pointer type.
  auto hidden = [this](std::shared_ptr<StageToolsStrip> StageToolsView::Strips::*strip, bool h) {
    return [this, strip, h](const Notification&) { sethidden(strips_.*strip, h); };
  };
  using namespace StageToolsNotifications;
  on(AppNotifications::kStagetoolsShow, [this](const Notification&) { show(); });
  on(StageNotifications::kStagetoolsShapeShow, [this](const Notification& n) { shapeshow(n.object); });
  on(kStagetoolsCommandDisplay, [this](const Notification&) { commanddisplay(); });
  on(kStagetoolsCommandShow, [this](const Notification&) { commandshow(); });
  on(kStagetoolsShapesDisplay, [this](const Notification&) { shapesdisplay(); });
  on(kStagetoolsTimelineDisplay, [this](const Notification&) { timelinedisplay(); });
  on(AppNotifications::kMbuttonTouchupStageBack, [this](const Notification&) { home(); });
  on(kMbuttonTouchupStageHelp, [this](const Notification&) { help(); });
  on(AppNotifications::kMbuttonTouchupStageFullscreen, [this](const Notification&) { fullscreen(); });
  on(kMbuttonTouchupTutorialSkip, [this](const Notification&) { tutorial_skip(); });
  // The same toggle as the corner button's, for requests from elsewhere in the app.
  on(AppNotifications::kStagetoolsFullscreen, [this](const Notification&) { fullscreen(); });
  on(AppNotifications::kTutorialToolsShowShapes, hidden(&Strips::shapes, false));
  on(AppNotifications::kTutorialToolsShowCommand, [this](const Notification&) {
    if (strips_.command) strips_.command->setHidden(false);
  });
  on(AppNotifications::kTutorialToolsShowShapetoolbar, hidden(&Strips::shape, false));
  on(AppNotifications::kTutorialToolsHideShapes, hidden(&Strips::shapes, true));
  on(AppNotifications::kTutorialToolsHideCommand, [this](const Notification&) {
    if (strips_.command) strips_.command->setHidden(true);
  });
  on(AppNotifications::kTutorialToolsHideShapetoolbar, hidden(&Strips::shape, true));
  on(AppNotifications::kTutorialNextShow, [this](const Notification&) { tutorial_next_show(); });
  on(AppNotifications::kTutorialSkipUpdate,
     [this](const Notification& n) { tutorial_skip_update(n.object.asString()); });
  on(kStagetoolsSkinupdate, [this](const Notification&) { skin_update(); });
}

void StageToolsView::sethidden(const std::shared_ptr<StageToolsStrip>& strip, bool hidden) {
  if (strip) strip->setHidden(hidden);
}

// The command bar stands for all the tools. The comparison is exact, so code that shows the bar
// must set its alpha to 1; any lower value counts as full screen, and so does having no command
// bar.
bool StageToolsView::toolsshown() const {
  return strips_.command && strips_.command->alpha() == 1;
}

void StageToolsView::setfullscreenimage(const std::string& name) {
  fullscreenimagename_ = name;
  fullscreenbutton_->updateimgwithfilepath(name);
}

void StageToolsView::setcornersalpha(double a) {
  for (auto* b : {backbutton_.get(), fullscreenbutton_.get(), helpbutton_.get()}) b->setAlpha(a);
}

void StageToolsView::show() {
  UIController& ui = UIController::instance();
  setHidden(false);
  setAlpha(0.9);
  for (StageToolsStrip* strip : {command().get(), shapes(), timeline(), sampler()})
    if (strip) strip->show();
  // The selected object's toolbar waits for shapeshow().
  if (strips_.shape) strips_.shape->hide();
  if (strips_.command) strips_.command->playpauseupdate();
  // Out of full screen: every strip the full-screen corner faded comes back.
  for (const auto& strip : {command(), strips_.shapes, strips_.timeline, strips_.sampler})
    if (strip) strip->setAlpha(1);
  setfullscreenimage("fullscreen");
  ui.stagefullscreen = false;
  ui.currentshapesmore = false;
  MStage* stage = UIController::instance().currentstage();
  // Has to come after the loop that sets every alpha to 1, or the timeline would show on a stage
  // that has it turned off.
  if (strips_.timeline && (!stage || !stage->showtimeline)) strips_.timeline->setAlpha(0);
  // During the tutorial the bars and corner buttons start hidden, and the tutorial's show and hide
  // notifications reveal the bars one at a time. The skip button has the opposite state.
  const bool tutorial = StageToolsServices::tutorial().active();
  for (View* v : {static_cast<View*>(strips_.command.get()), static_cast<View*>(strips_.shapes.get()),
                  static_cast<View*>(strips_.shape.get()), static_cast<View*>(backbutton_.get()),
                  static_cast<View*>(fullscreenbutton_.get()), static_cast<View*>(helpbutton_.get())})
    if (v) v->setHidden(tutorial);
  tutorialskipbutton_->setHidden(!tutorial);
  // Reads the command bar's alpha, set to 1 above, and so picks the corner values for visible
  // tools.
  if (!tutorial) skin_update();
}

void StageToolsView::home() {
  for (const auto& strip : {command(), strips_.shapes, strips_.shape, strips_.timeline, strips_.sampler})
    if (strip) strip->hide();
  // Besides hiding the strips, this makes toolsshown() false until the next show() restores the
  // alphas.
  for (const auto& strip : {command(), strips_.shapes, strips_.timeline})
    if (strip) strip->setAlpha(0);
  setHidden(true);
  post(AppNotifications::kHomeShow);
}

void StageToolsView::help() {
  post(AppNotifications::kHelpShow);
}

void StageToolsView::fullscreen() {
  UIController& ui = UIController::instance();
  MStage* stage = UIController::instance().currentstage();
  // The block captures locals by reference, so it has to run before this method returns.
  Animator::shared().animate(AnimationOptions::easeOut(0.3, "toolsdisplay"), [&] {
    const bool phonepopup = ui.plateform == 1 && ui.currentpopup != 0;
    // Decides the direction of the toggle, so it is read before any alpha changes. Going in fades
    // all five strips; coming out restores them, the object toolbar just when something is
    // selected.
    if (toolsshown()) {
      for (const auto& strip : {command(), strips_.shapes, strips_.shape, strips_.timeline, strips_.sampler})
        if (strip) strip->setAlpha(0);
      setfullscreenimage("fullscreenclose");
      ui.stagefullscreen = true;
      // Called after the strips' alphas change, since it chooses the corner values by
      // toolsshown(), and before setcornersalpha(), whose value it would otherwise overwrite.
      skin_update();
      if (phonepopup) setcornersalpha(0);
    } else {
      for (const auto& strip : {command(), strips_.shapes})
        if (strip) strip->setAlpha(1);
      if (strips_.shape) strips_.shape->setAlpha(stage && stage->getselectionobject() ? 1 : 0);
      for (const auto& strip : {strips_.timeline, strips_.sampler})
        if (strip) strip->setAlpha(1);
      setfullscreenimage("fullscreen");
      ui.stagefullscreen = false;
      skin_update();
      if (phonepopup) setcornersalpha(0.25);
    }
    if (stage) {
      stage->objectselectionview.updatedisplay();
      stage->gridsethidden(ui.stagefullscreen);
    }
    // Runs last, because the branch above gives the timeline alpha 1 whatever the stage's setting.
    if (strips_.timeline && (!stage || !stage->showtimeline)) strips_.timeline->setAlpha(0);
  });
}

// Sets the corner buttons' strength by skin and by mode. With the tools shown, back and full
// screen get 0.5 for skin 1 and 0.1 otherwise, and help disappears; in full screen all three get
// 0.75 or 0.25. Without a stage the lower values apply.
void StageToolsView::skin_update() {
  MStage* stage = UIController::instance().currentstage();
  const bool bw = stage && stage->currentskin == 1;
  if (toolsshown()) {
    backbutton_->setAlpha(bw ? 0.5 : 0.1);
    fullscreenbutton_->setAlpha(bw ? 0.5 : 0.1);
    helpbutton_->setAlpha(0);
  } else {
    setcornersalpha(bw ? 0.75 : 0.25);
  }
}

void StageToolsView::shapeshow(const Value& object) {
  MStage* stage = UIController::instance().currentstage();
  if (!stage) return;
  // The notification may carry a reference that does not own the object: the
  // selection keeps the stage's own.
  const auto* posted = object.asObjectOf<MObject>().get();
  MStage::ObjectPtr selected;
  // Matches by address to find the stage's own shared pointer; an object that is not on the
  // current stage leaves the selection as it was.
  for (const auto& o : stage->objects())
    if (o.get() == posted) selected = o;
  if (!selected) return;
  stage->setselectionobject(selected);
  stage->objectselectionview.updateframe();
  stage->objectselectionview.updatedisplay();
  if (strips_.shape) strips_.shape->show();
}

void StageToolsView::commanddisplay() {
  // Acts just while the object toolbar is up, swapping it for the command bar; at other times the
  // notification does nothing.
  if (!strips_.shape || !strips_.shape->visible()) return;
  strips_.shape->hide();
  commandshow();
}

void StageToolsView::commandshow() {
  if (strips_.command) strips_.command->show();
}

void StageToolsView::timelinedisplay() {
  if (!strips_.timeline) return;
  if (strips_.timeline->visible())
    strips_.timeline->hide();
  else
    strips_.timeline->show();
}

// The full-screen next button and the skip button trade places; tutorialnext() reverses both
// fades.
void StageToolsView::tutorial_next_show() {
  Animator::shared().animate(AnimationOptions::easeOut(0.3), [this] {
    tutorialscreenbutton_->setAlpha(1);
    tutorialskipbutton_->setAlpha(0);
  });
}

void StageToolsView::tutorialnext() {
  // The completion runs after the fade, when the view may be gone, so it holds a weak pointer and
  // gives up if the lock fails.
  std::weak_ptr<View> weak = weak_from_this();
  Animator::shared().animate(
      AnimationOptions::easeOut(0.2), [this] { tutorialscreenbutton_->setAlpha(0); },
      [weak](bool) {
        auto self = std::static_pointer_cast<StageToolsView>(weak.lock());
        if (!self) return;
        StageToolsTutorialServices& tutorial = StageToolsServices::tutorial();
        // Step 3 ends the tutorial instead of advancing. Either way the skip button fades back in
        // afterwards.
        if (tutorial.currentstep() == 3)
          self->tutorial_skip();
        else
          tutorial.stepnext();
        Animator::shared().animate(AnimationOptions::easeOut(0.2),
                                   [self] { self->tutorialskipbutton_->setAlpha(1); });
      });
}

void StageToolsView::tutorial_skip() {
  StageToolsTutorialServices& tutorial = StageToolsServices::tutorial();
  tutorial.stop();
  Animator::shared().animate(AnimationOptions::easeOut(0.2), [this] { tutorialscreenbutton_->setAlpha(0); });
  // frompage() is read after stop(), so stop() must leave it intact. Page 1 goes home, 0 and 2
  // post the new and load notifications, and any other value stays on this page.
  switch (tutorial.frompage()) {
    case 1: home(); break;
    case 0: post(AppNotifications::kTutorialNew); break;
    case 2: post(AppNotifications::kTutorialLoad); break;
    default: break;
  }
}

void StageToolsView::tutorial_skip_update(const std::string& text) {
  tutorialskipbutton_->updatetext(text);
}
