// The overlay as a table of updates: what fades, when the demonstration of
// the substep starts, the end-of-step pictures, the root view's input, the
// pictures' life time, the fonts and the fade for popups.
#include <gtest/gtest.h>

#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"
#include "tutorial/TutorialFixture.h"
#include "tutorial/demonstrations/DemoTables.h"
#include "tutorial/manager/TutorialTexts.h"
#include "tutorial/overlay/TutorialView.h"
#include "tutorial/overlay/TutorialViewLayout.h"

// Moves the tutorial manager and reads the overlay's state after each move: alphas, running fades,
// the pending dispatch, the loaded pictures and whether the root view takes input. The manager and
// the view are linked by notifications, so the tests call the manager and look at the view, with a
// clock that moves only through advance(). The layout tests further down need no installed view
// and check the geometry that TutorialViewLayout computes.
struct TutorialViewTest : TutorialFixtureOn<ShellFixture> {
  std::shared_ptr<TutorialView> view;

  void SetUp() override {
    // The base set-up and the launch come first, because install dereferences vc.
    TutorialFixtureOn<ShellFixture>::SetUp();
    launch();
    view = TutorialView::install(*vc);
  }
  void TearDown() override {
    // The test's own reference goes before the base takes down the shell the view was installed
    // in.
    view.reset();
    TutorialFixtureOn<ShellFixture>::TearDown();
  }
  bool rootinput() const { return vc->view().isUserInteractionEnabled(); }
  // Asks the animator about the layer, because alpha() can already hold its final value while the
  // fade still runs.
  bool fading(const tarvo::View& v) const { return tarvo::Animator::shared().isAnimating(v.layer()); }
  // Lets every fade and the demonstration's delay run out.
  void settle() { advance(1.0); }
};

TEST_F(TutorialViewTest, HangsOnTheTutorialMountAndLetsTouchesThrough) {
  EXPECT_EQ(view->superview(), vc->mount(RootMount::TutorialOverlay));
  // The overlay takes no touches itself; input is held back during a substep change by switching
  // off the root view, which rootinput() reads.
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->alpha(), 0);
}

TEST_F(TutorialViewTest, ShowLoadsThePicturesAndHideReleasesThem) {
  manager().setActive(true);
  manager().start(0, "");
  // Read without advancing the clock: the alpha has its final value as soon as start returns.
  EXPECT_EQ(view->alpha(), TutorialView::kShownAlpha);
  for (const auto& image : view->handimages()) EXPECT_NE(image->image(), nullptr);
  EXPECT_NE(view->highlightimgview().image(), nullptr);
  EXPECT_EQ(view->handimgview().alpha(), 1);
  // The loop begins at 1 because the images after the first are loaded but stay transparent.
  for (size_t i = 1; i < view->handimages().size(); ++i) EXPECT_EQ(view->handimages()[i]->alpha(), 0);
  EXPECT_EQ(view->titlelabel().text(), "STEP 1 " + manager().gettexts().titleright);
  EXPECT_EQ(view->textlabel().text(), manager().gettexts().text);
  settle();
  manager().stop();
  // The pictures may still be needed while the overlay fades, so their release is checked only
  // after the clock has run on.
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
  // One view serves all rows. Each row starts the tutorial, walks to its starting place, settles,
  // makes a single move, follows the delayed dispatch to its end and stops again.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    manager().setActive(true);
    manager().start(0, "");
    // stepnext enters a step at substep 0, so the steps are walked first and gotosubstep then
    // jumps straight to the starting substep.
    for (int s = 0; s < r.fromstep; ++s) manager().stepnext();
    if (r.fromsub) manager().gotosubstep(r.fromsub);
    settle();
    ASSERT_EQ(view->shownstep(), r.fromstep);
    ASSERT_EQ(view->shownsubstep(), r.fromsub);
    // The counter runs on over the rows and the walk, so only its growth from here on is compared.
    const int dispatched = view->dispatchcount();
    // The step is tested first, since the row from 0.8 to 1.0 differs in both numbers and must go
    // through stepnext. If neither differs, the update is posted by hand, which must cause no fade
    // and no delay.
    if (r.tostep != r.fromstep)
      manager().stepnext();
    else if (r.tosub != r.fromsub)
      manager().gotosubstep(r.tosub);
    else
      tarvo::NotificationCenter::defaultCenter().post(TutorialNotifications::kTutorialStepupdate);
    // Fades are read before the clock moves; after the delay they could have ended already.
    EXPECT_EQ(fading(view->titlelabel()), r.titlefades);
    EXPECT_EQ(fading(view->textlabel()), r.textfades);
    EXPECT_EQ(view->dispatchpending(), r.delayed);
    EXPECT_EQ(rootinput(), !r.delayed);
    if (r.delayed) {
      // The two advances enclose the delay: at 0.39 s the dispatch still waits and the input is
      // off, at 0.41 s it has run and the input is back.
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
    // Both sides are booleans, so a row without a picture name also proves that no image is left
    // loaded.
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
  // At 0.2 s the delayed dispatch has not run yet, so it is the step change itself that must have
  // cleared the picture.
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
  // Shown by hand, so that an alpha of 0 at the end proves the stop has hidden it.
  view->handview().setAlpha(1);
  manager().gotosubstep(1);
  EXPECT_FALSE(rootinput());
  // Replaced by the next update before it ran, then the tutorial stops.
  manager().gotosubstep(2);
  manager().stop();
  // Checked before the clock moves: the stop gives the input back at once and does not wait for a
  // dispatch that has been replaced.
  EXPECT_TRUE(rootinput());
  settle();
  EXPECT_EQ(view->handview().alpha(), 0);
  EXPECT_TRUE(rootinput());
  // 0.2 was the last substep entered, but with the tutorial stopped a demonstration for it has to
  // return as well.
  EXPECT_TRUE(view->doreturn(0, 2));
}

TEST_F(TutorialViewTest, DoreturnWhileTheTutorialStaysAtTheSubstep) {
  manager().setActive(true);
  manager().start(0, "");
  manager().gotosubstep(3);
  // False means that both numbers match the current place. 0.2 differs in the substep and 1.3 only
  // in the step, and either is enough for true.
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
    // The trace packs both values into one number: a running phone gives 11, a phone at rest 10, a
    // running tablet 1.
    SCOPED_TRACE(r.plateform * 10 + r.active);
    UIController::instance().plateform = r.plateform;
    UIController::instance().stagefullscreen = false;
    manager().setActive(true);
    manager().start(0, "");
    settle();
    // The flag changes only after the overlay is up, so the row tests the popup's fade alone and
    // not whether the overlay was shown.
    manager().setActive(r.active);
    UIController::instance().popupfullscreencheck();
    settle();
    EXPECT_EQ(view->alpha(), r.alpha);
    UIController::instance().popupfullscreenrestore();
    settle();
    // Expected of every row: the restore must also leave an overlay alone that never faded.
    EXPECT_EQ(view->alpha(), TutorialView::kShownAlpha);
    // Sets the flag again where a row cleared it, so that each row stops from the same state.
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
    // The language code is matched whole: "ja" gets 30 and 25, while "ja-JP" gets the ordinary 40
    // and 30.
    const TutorialViewLayout l = TutorialViewLayout::make({1024, 768}, 1.0f, false, r.language);
    EXPECT_EQ(l.titlesize, r.title) << r.language;
    EXPECT_EQ(l.textsize, r.text) << r.language;
    // Font sizes scale with the ratio, so at 0.5 the Japanese title comes to 15.
    const TutorialViewLayout half = TutorialViewLayout::make({568, 320}, 0.5f, false, r.language);
    EXPECT_EQ(half.titlesize, r.title / 2) << r.language;
  }
}

TEST(TutorialViewLayout, NotchedPhoneIsWiderAndShiftsTheTexts) {
  const TutorialViewLayout plain = TutorialViewLayout::make({812, 375}, 0.5f, false, "en");
  const TutorialViewLayout notched = TutorialViewLayout::make({812, 375}, 0.5f, true, "en");
  EXPECT_EQ(notched.view.size.width, 812 + 125);
  EXPECT_EQ(notched.view.size.height, 320);
  // The contents stay centred in the wider view, so they shift by half of the added width: 125 / 2
  // = 62.5.
  EXPECT_EQ(notched.title.midX() - plain.title.midX(), 62.5);
  EXPECT_EQ(notched.next.midX() - plain.next.midX(), 62.5);
}

// With a popup open over the stage the title and the text move together into
// the taller free band above or below it, below the command bar and within
// the screen; a popup they do not meet leaves them where they are.
TEST(TutorialViewLayout, TextsMoveClearOfAPopup) {
  const TutorialViewLayout l = TutorialViewLayout::make({1024, 768}, 1.0f, false, "en");
  struct Case {
    const char* name;
    tarvo::Rect popup;
    bool moves;
  } cases[] = {
      {"mixer", {252, 138, 520, 452}, true},
      {"effects", {102, 189, 820, 350}, true},
      {"low", {212, 200, 600, 500}, true},
      {"lower half", {100, 380, 800, 300}, false},
      {"none", {}, false},
      {"beside the texts", {920, 100, 100, 200}, false},
      {"low and tall", {212, 230, 600, 520}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // clearof returns moved copies and leaves the layout alone, so one layout serves all cases.
    const TutorialViewLayout::Texts t = l.clearof(c.popup);
    EXPECT_EQ(t.title.size, l.title.size);
    EXPECT_EQ(t.text.size, l.text.size);
    EXPECT_EQ(t.text.minY() - t.title.minY(), l.text.minY() - l.title.minY()) << "they move together";
    // An empty popup rectangle counts as meeting nothing, and the unmoved boxes must be exactly
    // equal.
    if (!c.moves) {
      EXPECT_EQ(t.title, l.title);
      EXPECT_EQ(t.text, l.text);
      continue;
    }
    // "mixer" covers y 138 to 590, which leaves 178 below and at most 138 above, so the texts go
    // below. "low and tall" ends at 750 and leaves only 18 below, so they have to go above.
    EXPECT_FALSE(t.title.intersects(c.popup));
    EXPECT_FALSE(t.text.intersects(c.popup));
    EXPECT_GE(t.title.minY(), l.top);
    EXPECT_LE(t.text.maxY(), 768);
  }
}

// Every substep's text, in its font, stays within two lines of the text box
// and clear of every ring a demonstration puts up, at the ring's largest, on
// the tablet and on the phone.
using TutorialTextPlacement = TutorialFixture;

TEST_F(TutorialTextPlacement, TextsFitTwoLinesClearOfTheRings) {
  struct Device {
    const char* name;
    tarvo::Size screen;
    float ratio;
    bool phone;
  } devices[] = {{"tablet", {1024, 768}, 1.0f, false}, {"phone", {568, 320}, 0.5546875f, true}};
  for (const Device& d : devices) {
    SCOPED_TRACE(d.name);
    const TutorialViewLayout l = TutorialViewLayout::make(d.screen, d.ratio, false, "en");
    tarvo::Label label(l.text);
    label.setFont(tarvo::Font("DINCond-Regular", l.textsize));
    // Zero lifts the line limit, so the label measures the whole wrapped text; a limit of two
    // would hide the overflow this test looks for.
    label.setNumberOfLines(0);
    label.setLineBreakMode(tarvo::LineBreakMode::WordWrap);
    // One line's height is measured in the same font and width as the texts, with letters that
    // reach above and below the middle.
    const double lineheight = [&] {
      label.setText("Ag");
      return label.textSize(l.text.size.width).height;
    }();
    // Leaves the measured text in the label, which the failure messages then print through
    // label.text().
    const auto measure = [&](int step, int substep) {
      label.setText(tarvo::Strings::localized(TutorialTexts::textkey(step, substep)));
      return label.textSize(l.text.size.width);
    };
    // The bound is two measured lines plus one unit of slack.
    for (int step = 0; step < TutorialManager::kStepCount; ++step)
      for (int sub = 0; sub < TutorialManager::kSubstepCounts[step]; ++sub)
        EXPECT_LE(measure(step, sub).height, 2 * lineheight + 1)
            << step + 1 << "." << sub + 1 << " " << label.text();
    for (const DemoRow& row : demorows()) {
      // Rows of other kinds are left out of the ring check.
      if (row.kind != DemoRow::PureRing && row.kind != DemoRow::ToolChoice) continue;
      const tarvo::Size s = measure(row.step, row.substep);
      SCOPED_TRACE(testing::Message() << row.step + 1 << "." << row.substep + 1 << " " << label.text());
      // The text as drawn: centred in its box both ways.
      const tarvo::Rect text{l.text.midX() - s.width / 2, l.text.midY() - s.height / 2, s.width, s.height};
      const DemoPoint& p = d.phone ? row.ring.phone : row.ring.tablet;
      // A point can be given from the right edge: with fromright set, x = 100 on the 1024 wide
      // tablet lies at 924.
      const tarvo::Point c{p.fromright ? d.screen.width - p.x : p.x, p.y};
      const double half = l.highlight.size.width * 1.5 / 2;  // the ring cycle grows it to 1.5 times
      const tarvo::Rect ring{c.x - half, c.y - half, 2 * half, 2 * half};
      EXPECT_FALSE(text.intersects(ring))
          << "text " << text.minX() << ".." << text.maxX() << ", " << text.minY() << ".." << text.maxY()
          << "; ring " << ring.minX() << ".." << ring.maxX() << ", " << ring.minY() << ".." << ring.maxY();
    }
  }
}
