// The whole app headless with the tutorial installed as main installs it:
// the first new song starts it, synthetic touches and panel presses walk the
// four steps, skipping returns where the tutorial came from, and collisions
// in the physics step move it on.
#include "platform/ui/Strings.h"
#include "tutorial/app/TutorialAppFixture.h"
#include "tutorial/manager/TutorialTexts.h"

TEST_F(TutorialAppTest, TheFirstNewSongStartsTheTutorialAndTheOverlayShows) {
  launchTutorialApp();
  ASSERT_NE(overlay(), nullptr);
  newsong();
  EXPECT_TRUE(manager().active());
  expectAt(0, 0);
  EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(AppSettingsKeys::kLaunchTutorial));
  EXPECT_EQ(overlay()->alpha(), TutorialView::kShownAlpha);
  EXPECT_EQ(stage().physic_shape_type, 10);
  // The second new song is a plain one.
  bar->home();
  advance(1.0);
  TutorialManager::resetForTests();
  newsong();
  EXPECT_FALSE(manager().active());
}

TEST_F(TutorialAppTest, SkipsReturnWhereTheTutorialCameFrom) {
  launchTutorialApp();
  // First run: a new saved song.
  newsong();
  ASSERT_TRUE(manager().active());
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_FALSE(manager().active());
  expectAt(-1, -1);
  // Skipped at once, the first run still counts as seen.
  EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(AppSettingsKeys::kLaunchTutorial));
  EXPECT_EQ(UIController::instance().currentpage, 1);
  ASSERT_NE(UIController::instance().stage, nullptr);
  EXPECT_FALSE(stage().locked);
  const std::string saved = MSongManager::instance().currentsongfilename();
  EXPECT_FALSE(saved.empty());
  // From the stage page: the same song again.
  NotificationCenter::defaultCenter().post(AppNotifications::kStageTutorial);
  advance(1.0);
  ASSERT_TRUE(manager().active());
  EXPECT_EQ(manager().frompage(), 2);
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_EQ(UIController::instance().currentpage, 1);
  EXPECT_EQ(MSongManager::instance().currentsongfilename(), saved);
  // From the home page: home again.
  bar->home();
  advance(1.0);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeTutorial);
  advance(1.0);
  ASSERT_TRUE(manager().active());
  EXPECT_EQ(manager().frompage(), 1);
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_FALSE(manager().active());
}

// The song the stage tutorial started from can no longer be read when the
// tutorial is skipped: home with the alert that opening it from its tile
// gives, and nothing written in its place, then or later.
TEST_F(TutorialAppTest, SkipBackToASongThatCannotBeReadGoesHomeWithTheAlert) {
  launchTutorialApp();
  newsong();
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  const std::string saved = MSongManager::instance().currentsongfilename();
  ASSERT_FALSE(saved.empty());
  NotificationCenter::defaultCenter().post(AppNotifications::kStageTutorial);
  advance(1.0);
  ASSERT_TRUE(manager().active());
  ASSERT_EQ(manager().frompage(), 2);
  const std::string path = MSongManager::instance().getFilePath(saved);
  const std::string damaged = read(path).substr(0, read(path).size() / 2);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
  const auto songs = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(songsDir())) names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> before = songs();

  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_FALSE(manager().active());
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_EQ(UIController::instance().stage, nullptr);
  EXPECT_TRUE(bar->isHidden());
  tarvo::AlertView* alert = tarvo::AlertView::current();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), AppAlert::format("Home - Open failed", saved));
  EXPECT_EQ(alert->superview(), vc().mount(RootMount::Alerts));
  advance(0.3);
  snapshot("tutorial_skip_song_unreadable.png");  // for a person to look at
  alert->dismiss(0);
  advance(12);  // longer than an autosave period
  EXPECT_EQ(read(path), damaged);
  EXPECT_EQ(songs(), before) << "no empty song beside it";
}

// The palette tools on screen that stand out from the dark column, by the
// colour drawn at a corner of each (the eraser and the first page's rows).
std::vector<const MButton*> littools(TutorialAppTest& t) {
  StageToolsShapesView& palette = t.palette();
  tarvo::ImageRef shot = t.window().render();
  const tarvo::Rect page =
      palette.shapesscrollview()->convertRectTo(palette.shapesscrollview()->bounds(), nullptr);
  std::vector<const MButton*> tools{palette.eraserbutton()};
  for (const auto& b : palette.shapesbuttons()) {
    const tarvo::Rect r = b->convertRectTo(b->bounds(), nullptr);
    if (page.contains({r.midX(), r.midY()})) tools.push_back(b.get());
  }
  std::vector<const MButton*> lit;
  for (const MButton* b : tools) {
    const tarvo::Point corner = b->convertPointTo({3, 3}, nullptr);
    if (snapshottest::distance(shot->pixel(int(corner.x), int(corner.y)), ControlsLook::nearblack) > 12)
      lit.push_back(b);
  }
  return lit;
}

TEST_F(TutorialAppTest, AfterSkipOnlyThePlacingToolIsLitAndTheEraserOnlyWhileOn) {
  launchTutorialApp();
  newsong();
  // First the first run's tutorial skipped at once, then one started from the
  // stage and skipped with the eraser on at 1.4.
  for (const bool fromstage : {false, true}) {
    SCOPED_TRACE(fromstage ? "from the stage, the eraser on" : "first run, at once");
    if (fromstage) {
      NotificationCenter::defaultCenter().post(AppNotifications::kStageTutorial);
      advance(1.0);
      manager().gotosubstep(3);
      settle();
      // As 1.4 leaves it once the user has erased the line.
      stage().eraser = true;
      NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsShapesUpdate);
    }
    ASSERT_TRUE(manager().active());
    NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
    advance(1.0);
    ASSERT_FALSE(manager().active());
    const MButton* placing = nullptr;
    for (const auto& b : palette().shapesbuttons())
      if (b->tag() == stage().physic_shape_type) placing = b.get();
    ASSERT_NE(placing, nullptr);
    EXPECT_EQ(littools(*this), std::vector<const MButton*>{placing});
    // Erasing lights the eraser alone; switched off, the placing tool again.
    press(*palette().eraserbutton());
    advance(0.1);
    EXPECT_EQ(littools(*this), std::vector<const MButton*>{palette().eraserbutton()});
    press(*palette().eraserbutton());
    advance(0.1);
    EXPECT_EQ(littools(*this), std::vector<const MButton*>{placing});
  }
}

TEST_F(TutorialAppTest, DesktopPanOfStepOneSix) {
  launchTutorialApp();
  newsong();
  manager().gotosubstep(5);
  settle();
  const cpVect before = stage().physic_view_center;
  // Hold the left button on empty stage, press Ctrl, drag with the right button.
  tarvo::DesktopFingers fingers({512, 384}, [this](long id, tarvo::TouchPhase phase, tarvo::Point p) {
    window().sendTouch(id, phase, p);
  });
  fingers.leftDown({450, 450}, 0);
  advance(0.05);
  fingers.modifiers(tarvo::DesktopFingers::kCtrl);
  fingers.rightDown({600, 450});
  advance(0.05);
  for (int i = 1; i <= 10; ++i) {
    fingers.motion({600 + 30.0 * i, 450 - 10.0 * i});
    advance(1.0 / 60);
  }
  fingers.rightUp({900, 350});
  fingers.modifiers(0);
  fingers.leftUp({450, 450});
  advance(0.1);
  EXPECT_NE(stage().physic_view_center.x, before.x);
  expectAt(0, 6);
}

TEST_F(TutorialAppTest, MouseOnlyPanAndZoomOfStepsOneSixToOneEight) {
  launchTutorialApp();
  newsong();
  manager().gotosubstep(5);
  settle();
  // 1.6: a drag with the middle button pans the stage.
  window().mouseDown(tarvo::MouseButton::Middle, {450, 450});
  for (int i = 1; i <= 10; ++i) {
    advance(1.0 / 60);
    window().mouseMoved({450 + 20.0 * i, 450 - 8.0 * i});
  }
  window().mouseUp(tarvo::MouseButton::Middle, {650, 370});
  advance(0.1);
  expectAt(0, 6);
  settle();
  // 1.7 zoom out, 1.8 zoom in: the wheel toward the user, then away.
  window().sendWheel({512, 384}, 0, -1);
  advance(0.1);
  expectAt(0, 7);
  settle();
  window().sendWheel({512, 384}, 0, 1);
  advance(0.1);
  expectAt(0, 8);
}

TEST_F(TutorialAppTest, WalkAllFourSteps) {
  launchTutorialApp();
  newsong();
  auto shot = [this](const char* name) { snapshot(name); };
  // 1.1 a line.
  shot("tutorial_1_1.png");
  drag({300, 450}, {700, 430});
  expectAt(0, 1);
  settle();
  // 1.2 three circles.
  choose(0);
  for (int i = 0; i < 3; ++i) tapstage({350.0 + 150 * i, 350});
  expectAt(0, 2);
  settle();
  // 1.3 drag a ball sideways.
  {
    auto balls = objectsof(0);
    ASSERT_FALSE(balls.empty());
    const tarvo::Point p = on(*balls.front());
    drag(p, {p.x + 200, p.y}, 1, 12);
  }
  expectAt(0, 3);
  settle();
  // 1.4 the eraser takes the line away where no ball lies on it; the balls
  // fall, and the stage is empty once the bounds have taken the last one.
  press(*palette().eraserbutton());
  advance(0.1);
  ASSERT_GT(objectsof(0).size(), 0u);
  tapstage(farthestonline());
  EXPECT_TRUE(objectsof(10).empty());
  ASSERT_FALSE(stage().objects().empty()) << "balls left to fall";
  expectAt(0, 3);
  for (int i = 0; i < 100 && manager().currentsubstep() == 3; ++i) run(0.1);
  EXPECT_TRUE(stage().objects().empty());
  expectAt(0, 4);
  settle();
  // 1.5 undo.
  press(*command().undobutton());
  expectAt(0, 5);
  settle();
  // 1.6 pan with two fingers.
  twofingers({450, 600}, {600, 600}, {900, 450});
  expectAt(0, 6);
  settle();
  // 1.7 zoom out, 1.8 zoom in: two fingers moving together, then apart.
  twofingers({300, 400}, {800, 400}, {400, 400});
  expectAt(0, 7);
  settle();
  twofingers({480, 400}, {540, 400}, {950, 400});
  expectAt(0, 8);
  settle();
  // 1.9: the next button.
  window().tap({512, 384});
  advance(0.5);
  settle();
  expectAt(1, 0);

  // 2.1 .. 2.3 a square, a triangle, a rectangle.
  for (int shape = 1; shape <= 3; ++shape) {
    choose(shape);
    tapstage({300.0 + 150 * shape, 400});
    expectAt(1, shape);
    settle();
  }
  // 2.4 a swipe of the kit-set strip.
  shot("tutorial_2_4.png");
  {
    StageToolsKitSetsStrip& strip = *command().kitsstrip();
    const tarvo::Point start = strip.convertPointTo({150, 25}, nullptr);
    window().touchBegan(1, start);
    for (int k = 1; k <= 6; ++k) {
      advance(1.0 / 60);
      window().touchMoved(1, {start.x - 20 * k, start.y});
    }
    window().touchEnded(1, {start.x - 120, start.y});
    advance(2.0);
  }
  expectAt(1, 4);
  settle();
  // 2.5 three circles after the circle tool.
  choose(0);
  for (int i = 0; i < 3; ++i) tapstage({350.0 + 180 * i, 300});
  expectAt(1, 5);
  settle();
  // 2.6 the mixer opens and closes (a tap on the dim layer beside it).
  press(*command().mixerbutton());
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  tap({30, 400});
  advance(0.5);
  expectAt(1, 6);
  settle();
  // 2.7 the effects button turns the two effects on; closing the popup moves on.
  press(*command().fxbutton());
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_FX);
  EXPECT_TRUE(EffectController::instance().slotSource()->getEffectOn(0));
  EXPECT_TRUE(EffectController::instance().slotSource()->getEffectOn(1));
  EXPECT_EQ(EffectController::instance().slotSource()->getEffectFX(0), 9);
  EXPECT_EQ(EffectController::instance().slotSource()->getEffectFX(1), 3);
  tap({30, 400});
  advance(0.5);
  expectAt(1, 7);
  settle();
  window().tap({512, 384});
  advance(0.5);
  settle();
  expectAt(2, 0);
  EXPECT_FALSE(EffectController::instance().slotSource()->getEffectOn(0));
  EXPECT_FALSE(EffectController::instance().slotSource()->getEffectOn(1));

  // 3.1 a line after the line tool.
  choose(10);
  drag({300, 450}, {700, 430});
  expectAt(2, 1);
  settle();
  // 3.2 two circles tied, 3.3 two triangles tied.
  tieTwo(0, 60);
  expectAt(2, 2);
  settle();
  tieTwo(2, 170);
  expectAt(2, 3);
  settle();
  // 3.4 slower, 3.5 faster.
  speedswipe(-300);
  expectAt(2, 4);
  settle();
  speedswipe(300);
  expectAt(2, 5);
  settle();
  // 3.6 a circle touched: placed on the line, then a finger on it.
  choose(0);
  {
    auto* line = dynamic_cast<MObjectLine*>(objectsof(10).front().get());
    ASSERT_NE(line, nullptr);
    const tarvo::Point a = at(stage(), line->from), b = at(stage(), line->to);
    tapstage({(a.x + b.x) / 2, (a.y + b.y) / 2 - 60});
    run(1.0);
    tapstage(on(*objectsof(0).back()));
  }
  expectAt(2, 6);
  settle();
  ASSERT_NE(stage().getselectionobject(), nullptr);
  // 3.7 the size slider to its end, 3.8 the shape button, 3.9 the static button.
  {
    auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
    auto& basic = dynamic_cast<StageToolsShapeBasicView&>(*toolbar.panels().basic);
    const tarvo::Rect b = basic.sizesliderbar()->bounds();
    dragacross(*basic.sizesliderbar(), {b.minX() + b.size.width * 0.3, b.midY()}, {b.maxX() + 20, b.midY()});
    expectAt(2, 7);
    settle();
    press(*basic.shapetypebutton());
    expectAt(2, 8);
    settle();
    press(*basic.staticbutton());
    expectAt(2, 9);
    settle();
  }
  window().tap({512, 384});
  advance(0.5);
  settle();
  expectAt(3, 0);

  // 4.1 a source.
  choose(20);
  tapstage({500, 250});
  expectAt(3, 1);
  settle();
  // 4.2 the source's first 16 steps painted in its step grid.
  {
    auto source = objectsof(20);
    ASSERT_EQ(source.size(), 1u);
    ASSERT_EQ(stage().getselectionobject(), source.front());
    auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
    auto& repeater = dynamic_cast<StageToolsShapeRepeaterView&>(*toolbar.panels().repeater);
    const auto& cells = repeater.stepsmatrixview()->steps();
    ASSERT_GE(cells.size(), 16u);
    auto centre = [](const tarvo::View& v) {
      const tarvo::Rect b = v.bounds();
      return v.convertPointTo({b.midX(), b.midY()}, nullptr);
    };
    // The finger starts on an unset cell (a new source's track may hold a
    // step), so it paints set across the sixteen.
    auto* src = dynamic_cast<MObjectSource*>(source.front().get());
    size_t first = 0;
    while (first < 16 && Sequencer::instance().getStepEvent(int64_t(first), src->trackindex())) ++first;
    ASSERT_LT(first, 16u);
    window().touchBegan(1, centre(*cells[first]));
    for (size_t i = 0; i < 16; ++i) {
      advance(1.0 / 60);
      window().touchMoved(1, centre(*cells[i]));
    }
    window().touchEnded(1, centre(*cells[15]));
    advance(0.1);
    for (int st = 0; st < 16; ++st)
      EXPECT_TRUE(Sequencer::instance().getStepEvent(st, src->trackindex())) << st;
  }
  expectAt(3, 2);
  settle();
  // 4.3 the source held, a second finger down, a third one tapped below it: the push.
  {
    const tarvo::Point src = on(*objectsof(20).front());
    window().touchBegan(1, src);
    advance(0.25);
    window().touchBegan(2, {src.x + 300, src.y + 200});
    advance(0.05);
    window().touchBegan(3, {src.x, src.y + 100});
    advance(0.05);
    window().touchEnded(3, {src.x, src.y + 100});
    window().touchEnded(2, {src.x + 300, src.y + 200});
    window().touchEnded(1, src);
    advance(0.1);
  }
  expectAt(3, 3);
  settle();
  // 4.4 the black-hole tool, a black hole under the source, then the
  // sequencer's balls falling into it: ten swallows move on.
  choose(22);
  {
    const tarvo::Point src = on(*objectsof(20).front());
    tapstage({src.x, src.y + 150});
  }
  ASSERT_EQ(objectsof(22).size(), 1u);
  NoteRecorder nexts({AppNotifications::kTutorialNextShow});
  for (int i = 0; i < 200 && manager().currentsubstep() == 3; ++i) run(0.1);
  expectAt(3, 4);
  EXPECT_EQ(manager().blackholeremovecount, 10);
  settle();
  EXPECT_EQ(nexts.notes.size(), 1u);
  shot("tutorial_4_5.png");
  EXPECT_EQ(overlay()->nextimage(), "tutorial_end");
  // The end: home to a new saved song (started by the first new song).
  window().tap({512, 384});
  advance(1.0);
  EXPECT_FALSE(manager().active());
  EXPECT_EQ(UIController::instance().currentpage, 1);
  EXPECT_FALSE(stage().locked);
}

// The step texts call the command bar's buttons by the words on them.
TEST_F(TutorialAppTest, StepTextsNameTheCommandButtonsAsTheyRead) {
  launchTutorialApp();
  struct Case {
    int step, substep;
    const MButton* button;
  } cases[] = {{0, 4, command().undobutton()}, {1, 6, command().fxbutton()}};
  for (const Case& c : cases) {
    const std::string text = tarvo::Strings::localized(TutorialTexts::textkey(c.step, c.substep));
    ASSERT_NE(c.button->getlabel(), nullptr);
    const std::string shown = c.button->getlabel()->text();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(text.find("Click " + shown + " "), std::string::npos) << text << " / " << shown;
  }
  // The mixer's button shows no word, only its picture of three sliders: the
  // text names that, not a word the screen does not show.
  const MButton& mixer = *command().mixerbutton();
  EXPECT_TRUE(!mixer.getlabel() || mixer.getlabel()->text().empty());
  const std::string text = tarvo::Strings::localized(TutorialTexts::textkey(1, 5));
  EXPECT_NE(text.find("three sliders"), std::string::npos) << text;
  EXPECT_EQ(text.find("MIXER"), std::string::npos) << text;
}
