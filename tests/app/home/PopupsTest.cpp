// Home options and about popups, and the stage popups' dim layer.
#include "HomeFakes.h"
#include "app/AppNotifications.h"
#include "app/controls/PopupBgView.h"
#include "app/home/HomeAboutView.h"
#include "app/home/HomeOptionsView.h"
#include "audioengine/EngineNotifications.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

using PopupsFixture = HomeFixture;

// Two toggles show one stored choice. The view is driven three ways here: by the show note, by
// taps that must reach the engine, and by an engine note that must reach the toggles without a
// tap.
TEST_F(PopupsFixture, OptionsShowTheStoredChoiceAndActAsRadioButtons) {
  auto options = std::make_shared<HomeOptionsView>();
  window->rootView().addSubview(options);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeoptionsShow);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_HOME_OPTIONS);
  EXPECT_FALSE(options->yestoggle()->ison());
  EXPECT_TRUE(options->notoggle()->ison());
  advance(0.35);
  // The point {40, 25} is in the toggle's own coordinates; converting it to nullptr gives window
  // coordinates, which the tap takes.
  auto tapToggle = [&](View* v) { window->tap(v->convertPointTo({40, 25}, nullptr)); };
  tapToggle(options->yestoggle());
  // The second tap on the toggle that is already on must leave it on. A plain switch would go off
  // here and leave no choice made.
  tapToggle(options->yestoggle());
  EXPECT_TRUE(options->yestoggle()->ison());
  EXPECT_FALSE(options->notoggle()->ison());
  EXPECT_TRUE(engine.background);
  tapToggle(options->notoggle());
  EXPECT_FALSE(options->yestoggle()->ison());
  EXPECT_TRUE(options->notoggle()->ison());
  EXPECT_FALSE(engine.background);
  // Writing the field directly bypasses the view, so the toggles can only follow by reading the
  // engine again when the note arrives.
  engine.background = true;  // changed elsewhere and announced
  NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateAudioBackground);
  EXPECT_TRUE(options->yestoggle()->ison());
}

// Hiding has two stages. The note to the home page and the reset of the current popup come inside
// hide() itself, with no time passed, while the shadow picture is let go only once the fade has
// run.
TEST_F(PopupsFixture, ClosingOptionsAsksTheHomePageBackAtOnce) {
  auto options = std::make_shared<HomeOptionsView>();
  window->rootView().addSubview(options);
  options->show();
  advance(0.35);
  NoteRecorder rec({AppNotifications::kHomeShowui});
  options->hide();
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kHomeShowui}));
  // The presentation layer holds the animated value of the moment, so this reads the fade and not
  // its target.
  EXPECT_GT(options->layer().presentation().opacity, 0.9);  // still fading out
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  advance(0.25);
  EXPECT_EQ(options->shadowimgview()->image(), nullptr);
}

TEST_F(PopupsFixture, AboutLinesHeaderAndClosing) {
  auto about = std::make_shared<HomeAboutView>();
  window->rootView().addSubview(about);
  EXPECT_EQ(about->creditlinecount(), 5);
  // Lines are 26 points apart, so index 2 starts at 2 * 26 = 52; the right-hand label sits one
  // point higher.
  auto [left, right] = about->creditline(2);
  ASSERT_NE(left, nullptr);
  EXPECT_DOUBLE_EQ(left->frame().minY(), 52);
  EXPECT_DOUBLE_EQ(right->frame().minY(), 51);
  EXPECT_DOUBLE_EQ(about->headerlabel()->frame().minY(), 205);
  EXPECT_NE(about->versionlabel()->text().find(TARVO_VERSION), std::string::npos);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeaboutShow);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_ABOUT);
  advance(0.35);
  NoteRecorder rec({AppNotifications::kHomeShowui});
  window->tap({20, 20});  // a tap anywhere closes
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kHomeShowui}));
  EXPECT_GT(about->layer().presentation().opacity, 0.5);
}

TEST_F(PopupsFixture, AboutOnPhonesAndLinksOutOfRange) {
  DeviceSettings phone = tabletDevice();
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  // The phone settings must be in place before the view is built, because the positions are
  // checked straight after construction. On the phone the 26 point line step shrinks to 0.6 of
  // itself: index 2 starts at 31.2.
  UIController::resetForTests(phone);
  auto about = std::make_shared<HomeAboutView>();
  EXPECT_DOUBLE_EQ(about->headerlabel()->frame().minY(), 95);
  EXPECT_NEAR(about->creditline(2).first->frame().minY(), 26 * 0.6 * 2, 1e-4);
  std::vector<std::string> opened;
  HomeAboutView::setURLOpener([&](const std::string& u) { opened.push_back(u); });
  about->quillmarkapps(-1);
  about->quillmarkapps(99);
  EXPECT_TRUE(opened.empty());
  // The opener belongs to the class and outlives the view. The one set above holds a reference to
  // the local list, so it must be replaced before this test returns.
  HomeAboutView::setURLOpener([](const std::string&) {});
}

namespace {

// The root view gets the command bar, the dim layer and another view in that order, so the bar
// starts out below the dim layer and a change of order can be seen from the indices.
struct DimFixture : HomeFixture {
  std::shared_ptr<PopupBgView> dim;
  std::shared_ptr<View> commandbar, other;
  void SetUp() override {
    HomeFixture::SetUp();
    commandbar = std::make_shared<View>(Rect{0, 0, 1024, 60});
    window->rootView().addSubview(commandbar);
    dim = std::make_shared<PopupBgView>();
    window->rootView().addSubview(dim);
    other = std::make_shared<View>(Rect{0, 0, 10, 10});
    window->rootView().addSubview(other);
    dim->setCommandview(commandbar);
  }
  // A higher index lies further in front. A view that is not in the root gives the largest size_t.
  size_t indexOf(const View* v) const {
    const auto& subs = window->rootView().subviews();
    for (size_t i = 0; i < subs.size(); ++i)
      if (subs[i].get() == v) return i;
    return size_t(-1);
  }
};

}  // namespace

// The strength of the dimming is in the background colour's alpha, which depends on the popup; the
// view's own alpha only switches between 1 and 0. The bar must be the direct neighbour of the dim
// layer, not just somewhere above or below it.
TEST_F(DimFixture, ShowDimsAndKeepsTheCommandBarAboveOrBelowForExport) {
  struct Case {
    int popup;
    double alpha;
    bool barAbove;
  } cases[] = {{POPUP_MIXER, 0.35, true}, {POPUP_EXPORT, 0.6, false}};
  for (const auto& c : cases) {
    UIController::instance().currentpopup = c.popup;
    NotificationCenter::defaultCenter().post(AppNotifications::kPopupBgShow);
    EXPECT_DOUBLE_EQ(dim->alpha(), 1);
    EXPECT_DOUBLE_EQ(dim->backgroundColor().a, c.alpha);
    if (c.barAbove)
      EXPECT_EQ(indexOf(commandbar.get()), indexOf(dim.get()) + 1);
    else
      EXPECT_EQ(indexOf(commandbar.get()) + 1, indexOf(dim.get()));
    NotificationCenter::defaultCenter().post(AppNotifications::kPopupBgHide);
    EXPECT_DOUBLE_EQ(dim->alpha(), 0);
  }
}

// Three outcomes of the same tap: the mixer is told to hide and the dim layer goes, the kits keep
// it, and export loses it with neither hide note posted.
TEST_F(DimFixture, TapClosesOnlyThePopupsThatAllowIt) {
  struct Case {
    int popup;
    double alphaAfter;
    const char* closes;
  } cases[] = {{POPUP_MIXER, 0, AppNotifications::kStagetoolsmixerHide},
               {POPUP_KITS, 1, nullptr},
               {POPUP_EXPORT, 0, nullptr}};
  for (const auto& c : cases) {
    UIController::instance().currentpopup = c.popup;
    dim->show();
    advance(0.3);
    NoteRecorder rec({AppNotifications::kStagetoolsmixerHide, AppNotifications::kStagetoolskitsHide});
    // This point is below the 60 point command bar and outside the small other view, so the tap
    // lands on the dim layer.
    window->tap({500, 500});
    EXPECT_DOUBLE_EQ(dim->alpha(), c.alphaAfter) << c.popup;
    if (c.closes)
      EXPECT_EQ(rec.names(), (std::vector<std::string>{c.closes}));
    else
      EXPECT_TRUE(rec.notes.empty()) << c.popup;
    // The kits case leaves the layer showing, so it is hidden by hand before the next case.
    dim->hide();
    advance(0.3);
  }
}
