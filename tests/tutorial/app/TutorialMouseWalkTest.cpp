// A first-time user with a mouse and a keyboard goes through the whole
// tutorial: from the home page's new-song button through the four steps to
// its end, by the window's mouse, wheel and key entry points only, as SDL's
// events reach them. Each action must move the tutorial on: the test stops
// at the first substep that stays where it was.
#include "stage/touch/MTouches.h"
#include "stagetools/popups/StageToolsPopup.h"
#include "tutorial/app/TutorialMouseFixture.h"

namespace {

using tarvo::MouseButton;
using tarvo::Point;
using tarvo::Window;

struct TutorialMouseWalk : TutorialMouseTest, ::testing::WithParamInterface<double> {
  // Objects other than lines whose picture's centre lies in the window.
  int ballsonscreen() {
    int n = 0;
    const tarvo::Rect screen = window().rootView().bounds();
    for (const auto& o : stage().objects())
      if (o->shape_type != 10 && screen.contains(on(*o))) ++n;
    return n;
  }
  // The stage popup open now.
  const tarvo::View& openpopup() {
    for (const auto& v : vc().mount(RootMount::StagePopups)->subviews())
      if (auto p = std::dynamic_pointer_cast<StageToolsPopup>(v); p && p->isopen()) return *p;
    ADD_FAILURE() << "no popup open";
    return window().rootView();
  }

  // Two objects tied: the first held with the left button, Ctrl pressed, a
  // right click on the second.
  void tie(Point held, Point other) {
    window().mouseDown(MouseButton::Left, held);
    advance(0.25);
    key("Left Ctrl", true, Window::kCtrl);
    window().mouseMoved(other);
    window().mouseDown(MouseButton::Right, other);
    advance(0.05);
    window().mouseUp(MouseButton::Right, other);
    advance(0.05);
    key("Left Ctrl", false, 0);
    window().mouseUp(MouseButton::Left, held);
    advance(0.1);
  }
  // Two balls of that shape dropped on the middle of the line, `spread`
  // points either side, tied together.
  void tieTwo(int shape, double spread) {
    click(tool(shape));
    auto* line = dynamic_cast<MObjectLine*>(objectsof(10).front().get());
    ASSERT_NE(line, nullptr);
    const Point a = at(stage(), line->from), b = at(stage(), line->to);
    const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    click(Point{mid.x - spread, mid.y - 40});
    click(Point{mid.x + spread, mid.y - 40});
    run(1.0);
    auto balls = objectsof(shape);
    ASSERT_GE(balls.size(), 2u);
    tie(on(*balls[balls.size() - 2]), on(*balls.back()));
  }
  // 3.1 a line after the line tool, 3.2 two circles tied, 3.3 two triangles tied.
  void linesandropes() {
    click(tool(10));
    mousedrag(MouseButton::Left, {300, 450}, {700, 430});
    ASSERT_TRUE(reached(2, 1));
    settle();
    tieTwo(0, 60);
    ASSERT_TRUE(reached(2, 2));
    settle();
    tieTwo(2, 170);
    ASSERT_TRUE(reached(2, 3));
    settle();
  }
  // 3.4 slower, 3.5 faster.
  void slowerandfaster() {
    speeddrag({400, 600}, -300);
    ASSERT_TRUE(reached(2, 4));
    settle();
    speeddrag({300, 600}, 300);
    ASSERT_TRUE(reached(2, 5));
    settle();
  }
  // Ctrl+Shift with the left button: three fingers, the first one dragged sideways.
  void speeddrag(Point from, double dx) {
    key("Left Ctrl", true, Window::kCtrl);
    key("Left Shift", true, Window::kCtrl | Window::kShift);
    mousedrag(MouseButton::Left, from, {from.x + dx, from.y}, 8, Window::kCtrl | Window::kShift);
    key("Left Shift", false, Window::kCtrl);
    key("Left Ctrl", false, 0);
    advance(0.1);
  }
};

TEST_P(TutorialMouseWalk, FromTheFirstNewSongToTheEnd) {
  launchWithTools(GetParam());
  const auto shot = [&](const std::string& name) {
    snapshot("tutorial_mouse_" + name + "@" + std::to_string(int(std::lround(GetParam() * 768))) + ".png");
  };
  // The home page's new-song button.
  ASSERT_EQ(UIController::instance().currentpage, 0);
  ASSERT_NO_FATAL_FAILURE(startbythenewsong());

  // 1.1 a line.
  mousedrag(MouseButton::Left, {300, 450}, {700, 430});
  ASSERT_TRUE(reached(0, 1));
  settle();
  // 1.2 the circle, three balls.
  shot("1_2");
  click(tool(0));
  for (int i = 0; i < 3; ++i) click(Point{350.0 + 150 * i, 350});
  ASSERT_TRUE(reached(0, 2));
  settle();
  // 1.3 a ball dragged sideways.
  {
    auto balls = objectsof(0);
    ASSERT_FALSE(balls.empty());
    const Point p = on(*balls.front());
    mousedrag(MouseButton::Left, p, {p.x + 200, p.y});
  }
  ASSERT_TRUE(reached(0, 3));
  settle();
  // 1.4 the eraser over the line where no ball lies on it: the balls fall
  // off the screen, and a stroke over the empty stage then finds none left.
  shot("1_4");
  click(*palette().eraserbutton());
  click(farthestonline());
  ASSERT_TRUE(objectsof(10).empty());
  for (int i = 0; i < 600 && ballsonscreen() > 0; ++i) run(1.0 / 60);
  ASSERT_EQ(ballsonscreen(), 0);
  ASSERT_FALSE(stage().objects().empty()) << "balls still falling below the screen";
  ASSERT_TRUE(reached(0, 3));
  mousedrag(MouseButton::Left, {300, 500}, {700, 520});
  ASSERT_TRUE(reached(0, 4));
  settle();
  // 1.5 Undo.
  shot("1_5");
  click(*command().undobutton());
  ASSERT_TRUE(reached(0, 5));
  settle();
  // 1.6 the middle button pans, 1.7 and 1.8 the wheel zooms out and in.
  mousedrag(MouseButton::Middle, {450, 450}, {650, 370}, 10);
  ASSERT_TRUE(reached(0, 6));
  settle();
  wheel({512, 384}, -1);
  ASSERT_TRUE(reached(0, 7));
  settle();
  wheel({512, 384}, 1);
  ASSERT_TRUE(reached(0, 8));
  settle();
  // 1.9 a click anywhere.
  click(Point{512, 384});
  advance(0.5);
  settle();
  ASSERT_TRUE(reached(1, 0));

  // 2.1 .. 2.3 a square, a triangle, a rectangle.
  shot("2_1");
  for (int shape = 1; shape <= 3; ++shape) {
    click(tool(shape));
    click(Point{300.0 + 150 * shape, 400});
    ASSERT_TRUE(reached(1, shape));
    settle();
  }
  // 2.4 the kit sets: the hand shows the kit-set strip; a click on its
  // right arrow changes the set.
  shot("2_4");
  {
    StageToolsKitSetsStrip& strip = *command().kitsstrip();
    const tarvo::Rect r = inwindow(strip);
    EXPECT_TRUE(r.contains(handcentre())) << "the hand at " << handcentre().x << ", " << handcentre().y;
    advance(0.6);
    shot("2_4_hand");
    advance(1.3 + 0.4 + 0.05 - 0.6);
    EXPECT_TRUE(r.contains(handcentre())) << "the hand at " << handcentre().x << ", " << handcentre().y;
    click(*strip.rightarrowbutton());
    advance(0.5);
  }
  ASSERT_TRUE(reached(1, 4));
  settle();
  // 2.5 three balls after the circle tool.
  click(tool(0));
  for (int i = 0; i < 3; ++i) click(Point{350.0 + 180 * i, 300});
  ASSERT_TRUE(reached(1, 5));
  settle();
  // 2.6 the mixer opened and closed by a click beside it, 2.7 the effects the same.
  struct Popup {
    const char* name;
    const MButton* button;
    int popup;
  } popups[] = {{"2_6", command().mixerbutton(), POPUP_MIXER}, {"2_7", command().fxbutton(), POPUP_FX}};
  for (const Popup& p : popups) {
    shot(p.name);
    click(*p.button);
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, p.popup);
    // The instruction stands clear of the open popup, within the window.
    shot(std::string(p.name) + "_open");
    {
      const tarvo::Rect popup = inwindow(openpopup());
      for (const tarvo::Label* label : {&overlay()->titlelabel(), &overlay()->textlabel()}) {
        const tarvo::Rect r = inwindow(*label);
        EXPECT_FALSE(r.intersects(popup)) << p.name << " " << label->text();
        EXPECT_TRUE(window().rootView().bounds().contains({r.midX(), r.maxY() - 1})) << p.name;
      }
    }
    click(Point{30, 400});
    advance(0.5);
    ASSERT_TRUE(reached(1, &p == popups ? 6 : 7));
    settle();
  }
  click(Point{512, 384});
  advance(0.5);
  settle();
  ASSERT_TRUE(reached(2, 0));

  // 3.1 a line, 3.2 and 3.3 ropes, 3.4 and 3.5 the speed.
  shot("3_1");
  ASSERT_NO_FATAL_FAILURE(linesandropes());
  ASSERT_NO_FATAL_FAILURE(slowerandfaster());
  // 3.6 a ball clicked where it showed when the text came up, a moment
  // later, with the triangle still the palette's tool.
  shot("3_6");
  {
    auto balls = objectsof(0);
    ASSERT_FALSE(balls.empty());
    const Point shown = on(*balls.front());
    run(reaction);
    click(shown);
  }
  ASSERT_TRUE(reached(2, 6));
  settle();
  // 3.7 the size slider dragged to its end, 3.8 the shape button, 3.9 the static button.
  shot("3_7");
  {
    auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
    auto& basic = dynamic_cast<StageToolsShapeBasicView&>(*toolbar.panels().basic);
    const tarvo::Rect r = inwindow(*basic.sizesliderbar());
    mousedrag(MouseButton::Left, {r.minX() + r.size.width * 0.3, r.midY()}, {r.maxX() + 20, r.midY()});
    ASSERT_TRUE(reached(2, 7));
    settle();
    click(*basic.shapetypebutton());
    ASSERT_TRUE(reached(2, 8));
    settle();
    // The selected ball is in view when STATIC is clicked.
    ASSERT_NE(stage().getselectionobject(), nullptr);
    EXPECT_TRUE(window().rootView().bounds().contains(on(*stage().getselectionobject())));
    click(*basic.staticbutton());
    ASSERT_TRUE(reached(2, 9));
    settle();
  }
  click(Point{512, 384});
  advance(0.5);
  settle();
  ASSERT_TRUE(reached(3, 0));

  // 4.1 the source on the palette's first page, as the text has it: clicked
  // without a scroll, a source placed.
  shot("4_1");
  {
    const MButton* source = nullptr;
    for (const auto& b : palette().shapesbuttons())
      if (b->tag() == 20) source = b.get();
    ASSERT_NE(source, nullptr);
    const tarvo::Rect shown = inwindow(*palette().shapesscrollview()), r = inwindow(*source);
    EXPECT_TRUE(shown.contains({r.midX(), r.midY()}));
    click(*source);
  }
  click(Point{500, 250});
  ASSERT_TRUE(reached(3, 1));
  settle();
  // 4.2 as its text has it: a drag along the source's step grid from the
  // ring, on the first step that is off, to the last step. A new source
  // plays steps 1 and 9, so the ring stands on step 2 until a click just left
  // of the first step turns that one off too; the ring then moves to it.
  {
    auto* source = dynamic_cast<MObjectSource*>(objectsof(20).front().get());
    ASSERT_NE(source, nullptr);
    const auto& cells = stepgrid().steps();
    ASSERT_GE(cells.size(), 16u);
    advance(1.3);  // the ring takes its place at its next cycle
    shot("4_2");
    ASSERT_EQ(ringstep(), 1);
    const tarvo::Rect first = inwindow(*cells[0]);
    click(Point{first.minX() - 6, first.midY()});
    EXPECT_FALSE(Sequencer::instance().getStepEvent(0, source->trackindex()));
    ASSERT_EQ(ringstep(), 0);
    // The ring, grown to its largest over a cycle, touches no other step's mark.
    {
      const tarvo::ImageView& ring = overlay()->highlightimgview();
      const Point c = ringcentre();
      double scale = 0;
      for (int i = 0; i < 30; ++i, advance(0.05)) scale = std::max(scale, ring.transform().a);
      const double outer = 0.485 * ring.bounds().size.width * scale;
      EXPECT_TRUE(inwindow(*cells[0]).contains(c)) << c.x << ", " << c.y;
      for (size_t i = 1; i < 16; ++i) {
        const tarvo::Rect m = inwindow(*cells[i]->marker());
        const double dx = std::max({m.minX() - c.x, 0.0, c.x - m.maxX()});
        const double dy = std::max({m.minY() - c.y, 0.0, c.y - m.maxY()});
        EXPECT_GT(std::hypot(dx, dy), outer) << "step " << i + 1;
      }
    }
    dragsteps(0, 15);
  }
  ASSERT_TRUE(reached(3, 2));
  settle();
  // 4.3 the push: the source held with the left button, Ctrl pressed, the
  // right button held below it and Shift pressed and released there.
  {
    const Point src = on(*objectsof(20).front());
    const Point below{src.x, src.y + 120};
    window().mouseDown(MouseButton::Left, src);
    advance(0.25);
    key("Left Ctrl", true, Window::kCtrl);
    window().mouseMoved(below);
    window().mouseDown(MouseButton::Right, below);
    advance(0.05);
    key("Left Shift", true, Window::kCtrl | Window::kShift);
    advance(0.05);
    key("Left Shift", false, Window::kCtrl);
    advance(0.05);
    window().mouseUp(MouseButton::Right, below);
    key("Left Ctrl", false, 0);
    window().mouseUp(MouseButton::Left, src);
    advance(0.1);
  }
  ASSERT_TRUE(reached(3, 3));
  settle();
  // 4.4 the black hole under the source: ten balls swallowed.
  shot("4_4");
  click(tool(22));
  {
    const Point src = on(*objectsof(20).front());
    click(Point{src.x, src.y + 150});
  }
  ASSERT_EQ(objectsof(22).size(), 1u);
  for (int i = 0; i < 200 && manager().currentsubstep() == 3; ++i) run(0.1);
  ASSERT_TRUE(reached(3, 4));
  settle();
  // 4.5 a click ends it: a new saved song of the user's own.
  click(Point{512, 384});
  advance(1.0);
  EXPECT_FALSE(manager().active());
  EXPECT_EQ(UIController::instance().currentpage, 1);
  EXPECT_FALSE(stage().locked);
}

// Step 3 as a newcomer may build it: the second ball of the rope dropped past
// the line's end, so it hangs from the first and swings. A plain click where
// a ball shows, a moment later, selects it on the first or second try, and
// the selected ball stays in view for the toolbar's steps up to STATIC.
TEST_P(TutorialMouseWalk, ASwingingRopedBallIsSelectedAndMadeStaticInView) {
  launchWithTools(GetParam());
  ASSERT_NO_FATAL_FAILURE(startbythenewsong());
  skipto(2);
  ASSERT_TRUE(reached(2, 0));
  // 3.1 a line, 3.2 two balls tied on it, 3.3 two triangles; then the right
  // triangle dragged past the line's end and let go: it hangs from the other.
  ASSERT_NO_FATAL_FAILURE(linesandropes());
  {
    auto balls = objectsof(2);
    ASSERT_EQ(balls.size(), 2u);
    const auto right = on(*balls[0]).x > on(*balls[1]).x ? balls[0] : balls[1];
    const Point p = on(*right);
    auto* line = dynamic_cast<MObjectLine*>(objectsof(10).back().get());
    ASSERT_NE(line, nullptr);
    const double end = std::max(at(stage(), line->from).x, at(stage(), line->to).x);
    mousedrag(MouseButton::Left, p, {end + 30, p.y}, 20);
    run(1.0);
  }
  ASSERT_NO_FATAL_FAILURE(slowerandfaster());
  const auto shot = [&](const std::string& name) {
    snapshot("tutorial_mouse_swing_" + name + "@" + std::to_string(int(std::lround(GetParam() * 768))) +
             ".png");
  };
  shot("3_6");
  // 3.6 the lowest ball clicked where it showed.
  int tries = 0;
  while (tries < 2 && manager().currentsubstep() == 5) {
    ++tries;
    std::vector<MStage::ObjectPtr> balls;
    for (const auto& o : stage().objects())
      if (o->isball()) balls.push_back(o);
    ASSERT_FALSE(balls.empty());
    const auto lower = *std::max_element(balls.begin(), balls.end(),
                                         [&](const auto& x, const auto& y) { return on(*x).y < on(*y).y; });
    const Point shown = on(*lower);
    run(reaction);
    click(shown);
    settle();
  }
  ASSERT_TRUE(reached(2, 6)) << "after " << tries << " tries";
  // 3.7 .. 3.9 on the selected ball, which stays in view all along.
  auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
  auto& basic = dynamic_cast<StageToolsShapeBasicView&>(*toolbar.panels().basic);
  const auto inview = [&]() -> ::testing::AssertionResult {
    const auto o = stage().getselectionobject();
    if (!o) return ::testing::AssertionFailure() << "nothing selected";
    const Point p = on(*o);
    if (window().rootView().bounds().contains(p)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the selected ball at " << p.x << ", " << p.y;
  };
  const tarvo::Rect slider = inwindow(*basic.sizesliderbar());
  mousedrag(MouseButton::Left, {slider.minX() + slider.size.width * 0.3, slider.midY()},
            {slider.maxX() + 20, slider.midY()});
  ASSERT_TRUE(reached(2, 7));
  settle();
  run(1.0);  // reading the text
  EXPECT_TRUE(inview());
  click(*basic.shapetypebutton());
  ASSERT_TRUE(reached(2, 8));
  settle();
  run(1.0);
  shot("3_9");
  ASSERT_TRUE(inview());
  const Point before = on(*stage().getselectionobject());
  click(*basic.staticbutton());
  ASSERT_TRUE(reached(2, 9));
  run(1.0);
  EXPECT_NEAR(on(*stage().getselectionobject()).y, before.y, 30) << "static where it showed";
}

// At scale 1 and 2, and as 1280x900 and 2560x1600 windows draw the 1024x768 page.
INSTANTIATE_TEST_SUITE_P(Scales, TutorialMouseWalk, ::testing::Values(1.0, 2.0, 900.0 / 768, 1600.0 / 768),
                         [](const ::testing::TestParamInfo<double>& info) {
                           if (info.param == 900.0 / 768) return std::string("window1280x900");
                           if (info.param == 1600.0 / 768) return std::string("window2560x1600");
                           return "scale" + std::to_string(int(info.param));
                         });

}  // namespace
