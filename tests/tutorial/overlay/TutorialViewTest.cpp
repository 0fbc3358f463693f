// The overlay as a table of updates: what fades, when the demonstration of
// the substep starts, the end-of-step pictures, the root view's input, the
// pictures' life time, the fonts and the fade for popups.
#include <gtest/gtest.h>

#include "platform/ui/Animator.h"
#include "tutorial/TutorialFixture.h"
#include "tutorial/overlay/TutorialView.h"
#include "tutorial/overlay/TutorialViewLayout.h"

struct TutorialViewTest : TutorialFixtureOn<ShellFixture> {
  std::shared_ptr<TutorialView> view;

  void SetUp() override {
    TutorialFixtureOn<ShellFixture>::SetUp();
    launch();
    view = TutorialView::install(*vc);
  }
  void TearDown() override {
    view.reset();
    TutorialFixtureOn<ShellFixture>::TearDown();
  }
  bool rootinput() const { return vc->view().isUserInteractionEnabled(); }
  bool fading(const tarvo::View& v) const { return tarvo::Animator::shared().isAnimating(v.layer()); }
  // Lets every fade and the demonstration's delay run out.
  void settle() { advance(1.0); }
};

TEST_F(TutorialViewTest, HangsOnTheTutorialMountAndLetsTouchesThrough) {
  EXPECT_EQ(view->superview(), vc->mount(RootMount::TutorialOverlay));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->alpha(), 0);
}

TEST_F(TutorialViewTest, ShowLoadsThePicturesAndHideReleasesThem) {
  manager().setActive(true);
  manager().start(0, "");
  EXPECT_EQ(view->alpha(), TutorialView::kShownAlpha);
  for (const auto& image : view->handimages()) EXPECT_NE(image->image(), nullptr);
  EXPECT_NE(view->highlightimgview().image(), nullptr);
  EXPECT_EQ(view->handimgview().alpha(), 1);
  for (size_t i = 1; i < view->handimages().size(); ++i) EXPECT_EQ(view->handimages()[i]->alpha(), 0);
  EXPECT_EQ(view->titlelabel().text(), "STEP 1 " + manager().gettexts().titleright);
  EXPECT_EQ(view->textlabel().text(), manager().gettexts().text);
  settle();
  manager().stop();
  settle();
  EXPECT_EQ(view->alpha(), 0);
  for (const auto& image : view->handimages()) EXPECT_EQ(image->image(), nullptr);
  EXPECT_EQ(view->highlightimgview().image(), nullptr);
  EXPECT_EQ(view->nextimgview().image(), nullptr);
  EXPECT_TRUE(rootinput());
}

TEST_F(TutorialViewTest, UpdatesTable) {
  struct Row {
    const char* name;
    int fromstep, fromsub;  // where the overlay stands
    int tostep, tosub;      // where the manager goes
    bool titlefades, textfades, delayed;
    std::string nextimage;  // after the dispatch
  } rows[] = {
      {"re-post in the same substep", 0, 2, 0, 2, false, false, false, ""},
      {"substep change", 0, 2, 0, 3, false, true, true, ""},
      {"step change", 0, 8, 1, 0, true, true, true, ""},
      {"1.9", 0, 7, 0, 8, false, true, true, "tutorial_next"},
      {"2.8", 1, 6, 1, 7, false, true, true, "tutorial_next"},
      {"3.10", 2, 8, 2, 9, false, true, true, "tutorial_end"},
      {"4.5", 3, 3, 3, 4, false, true, true, "tutorial_end"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    manager().setActive(true);
    manager().start(0, "");
    for (int s = 0; s < r.fromstep; ++s) manager().stepnext();
    if (r.fromsub) manager().gotosubstep(r.fromsub);
    settle();
    ASSERT_EQ(view->shownstep(), r.fromstep);
    ASSERT_EQ(view->shownsubstep(), r.fromsub);
    const int dispatched = view->dispatchcount();
    if (r.tostep != r.fromstep)
      manager().stepnext();
    else if (r.tosub != r.fromsub)
      manager().gotosubstep(r.tosub);
    else
      tarvo::NotificationCenter::defaultCenter().post(TutorialNotifications::kTutorialStepupdate);
    EXPECT_EQ(fading(view->titlelabel()), r.titlefades);
    EXPECT_EQ(fading(view->textlabel()), r.textfades);
    EXPECT_EQ(view->dispatchpending(), r.delayed);
    EXPECT_EQ(rootinput(), !r.delayed);
    if (r.delayed) {
      advance(0.39);
      EXPECT_FALSE(rootinput());
      EXPECT_TRUE(view->dispatchpending());
      advance(0.02);
    }
    EXPECT_TRUE(rootinput());
    EXPECT_FALSE(view->dispatchpending());
    EXPECT_EQ(view->shownstep(), r.tostep);
    EXPECT_EQ(view->shownsubstep(), r.tosub);
    // Substeps with a demonstration start it; the last of a step shows its picture.
    EXPECT_EQ(view->dispatchcount(), dispatched + (r.nextimage.empty() ? 1 : 0));
    settle();
    EXPECT_EQ(view->nextimage(), r.nextimage);
    EXPECT_EQ(view->nextimgview().image() != nullptr, !r.nextimage.empty());
    if (!r.nextimage.empty()) {
      EXPECT_EQ(view->nextimgview().alpha(), 1);
      EXPECT_EQ(view->handview().alpha(), 0);
    }
    EXPECT_EQ(view->textlabel().text(), manager().gettexts().text);
    EXPECT_EQ(view->textlabel().alpha(), 1);
    EXPECT_EQ(view->titlelabel().alpha(), 1);
    manager().stop();
    settle();
  }
}

TEST_F(TutorialViewTest, AStepChangeClearsTheNextPicture) {
  manager().setActive(true);
  manager().start(0, "");
  manager().gotosubstep(8);
  settle();
  EXPECT_EQ(view->nextimage(), "tutorial_next");
  manager().stepnext();
  advance(0.2);
  EXPECT_EQ(view->nextimage(), "");
  EXPECT_EQ(view->nextimgview().image(), nullptr);
  settle();
  EXPECT_EQ(view->titlelabel().text(), "STEP 2 " + manager().gettexts().titleright);
}

TEST_F(TutorialViewTest, StopHidesTheHandAndAReplacedDispatchStillEnablesInput) {
  manager().setActive(true);
  manager().start(0, "");
  settle();
  view->handview().setAlpha(1);
  manager().gotosubstep(1);
  EXPECT_FALSE(rootinput());
  // Replaced by the next update before it ran, then the tutorial stops.
  manager().gotosubstep(2);
  manager().stop();
  EXPECT_TRUE(rootinput());
  settle();
  EXPECT_EQ(view->handview().alpha(), 0);
  EXPECT_TRUE(rootinput());
  EXPECT_TRUE(view->doreturn(0, 2));
}

TEST_F(TutorialViewTest, DoreturnWhileTheTutorialStaysAtTheSubstep) {
  manager().setActive(true);
  manager().start(0, "");
  manager().gotosubstep(3);
  EXPECT_FALSE(view->doreturn(0, 3));
  EXPECT_TRUE(view->doreturn(0, 2));
  EXPECT_TRUE(view->doreturn(1, 3));
}

TEST_F(TutorialViewTest, PopupsFadeItOnlyOnPhonesWhileItRuns) {
  struct Row {
    int plateform;
    bool active;
    double alpha;
  } rows[] = {{1, true, 0}, {1, false, TutorialView::kShownAlpha}, {0, true, TutorialView::kShownAlpha}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.plateform * 10 + r.active);
    UIController::instance().plateform = r.plateform;
    UIController::instance().stagefullscreen = false;
    manager().setActive(true);
    manager().start(0, "");
    settle();
    manager().setActive(r.active);
    UIController::instance().popupfullscreencheck();
    settle();
    EXPECT_EQ(view->alpha(), r.alpha);
    UIController::instance().popupfullscreenrestore();
    settle();
    EXPECT_EQ(view->alpha(), TutorialView::kShownAlpha);
    manager().setActive(true);
    manager().stop();
    settle();
  }
}

TEST(TutorialViewLayout, OnlyJapaneseGetsTheSmallerFonts) {
  struct Row {
    const char* language;
    double title, text;
  } rows[] = {{"ja", 30, 25}, {"ja-JP", 40, 30}, {"en", 40, 30}, {"fr", 40, 30}};
  for (const Row& r : rows) {
    const TutorialViewLayout l = TutorialViewLayout::make({1024, 768}, 1.0f, false, r.language);
    EXPECT_EQ(l.titlesize, r.title) << r.language;
    EXPECT_EQ(l.textsize, r.text) << r.language;
    const TutorialViewLayout half = TutorialViewLayout::make({568, 320}, 0.5f, false, r.language);
    EXPECT_EQ(half.titlesize, r.title / 2) << r.language;
  }
}

TEST(TutorialViewLayout, NotchedPhoneIsWiderAndShiftsTheTexts) {
  const TutorialViewLayout plain = TutorialViewLayout::make({812, 375}, 0.5f, false, "en");
  const TutorialViewLayout notched = TutorialViewLayout::make({812, 375}, 0.5f, true, "en");
  EXPECT_EQ(notched.view.size.width, 812 + 125);
  EXPECT_EQ(notched.view.size.height, 320);
  EXPECT_EQ(notched.title.midX() - plain.title.midX(), 62.5);
  EXPECT_EQ(notched.next.midX() - plain.next.midX(), 62.5);
}
