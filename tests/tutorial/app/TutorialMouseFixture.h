// The tutorial's whole app driven as a user with a mouse and a keyboard
// drives it: clicks, drags, the wheel and modifier keys reach the window's
// own entry points, as SDL's events reach them.
#pragma once

#include <string>

#include "stagetools/toolbars/StepsMatrixView.h"
#include "tutorial/app/TutorialAppFixture.h"

struct TutorialMouseTest : TutorialAppTest {
  using MouseButton = tarvo::MouseButton;
  using Point = tarvo::Point;

  // Where the tutorial is, as "step.substep" shown to the user (1-based).
  std::string where() {
    return std::to_string(manager().currentstep() + 1) + "." + std::to_string(manager().currentsubstep() + 1);
  }
  // The tutorial is at (step, substep), both 0-based.
  ::testing::AssertionResult reached(int step, int substep) {
    if (manager().currentstep() == step && manager().currentsubstep() == substep)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << where() << ", not " << step + 1 << "." << substep + 1;
  }

  // ---- the mouse and the keyboard -------------------------------------------
  void click(Point p) {
    window().mouseDown(MouseButton::Left, p);
    advance(0.05);
    window().mouseUp(MouseButton::Left, p);
    advance(0.05);
  }
  void click(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    click(v.convertPointTo({b.midX(), b.midY()}, nullptr));
  }
  // A drag with that button from a to b in `steps` moves a frame apart.
  void mousedrag(MouseButton button, Point a, Point b, int steps = 12, unsigned modifiers = 0) {
    window().mouseDown(button, a, modifiers);
    for (int i = 1; i <= steps; ++i) {
      advance(1.0 / 60);
      window().mouseMoved(a + (b - a) * (double(i) / steps));
    }
    advance(1.0 / 60);
    window().mouseUp(button, b);
    advance(0.05);
  }
  // A modifier key goes down or up: the keyboard event with the modifiers held after it.
  void key(const char* name, bool down, unsigned held) {
    window().modifiersChanged(held);
    window().sendKeyEvent(name, down, held);
  }
  void wheel(Point p, double dy) {
    window().sendWheel(p, 0, dy);
    advance(0.1);
  }

  // ---- what the user sees -----------------------------------------------------
  // The palette button of that shape code, scrolled into view with the wheel when needed.
  const MButton& tool(int code) {
    StageToolsShapesView& p = palette();
    const MButton* button = nullptr;
    for (const auto& b : p.shapesbuttons())
      if (b->tag() == code) button = b.get();
    EXPECT_NE(button, nullptr) << code;
    const tarvo::ScrollView& list = *p.shapesscrollview();
    const tarvo::Rect shown = list.convertRectTo(list.bounds(), nullptr);
    for (int notch = 0; notch < 20; ++notch) {
      const tarvo::Rect r = button->convertRectTo(button->bounds(), nullptr);
      if (shown.contains({r.midX(), r.minY()}) && shown.contains({r.midX(), r.maxY() - 1})) break;
      wheel({shown.midX(), shown.midY()}, r.midY() > shown.midY() ? -1 : 1);
      advance(0.3);
    }
    return *button;
  }
  tarvo::Rect inwindow(const tarvo::View& v) { return v.convertRectTo(v.bounds(), nullptr); }
  static Point centre(const tarvo::Rect& r) { return {r.midX(), r.midY()}; }
  // How long a user takes from seeing a thing to clicking it.
  static constexpr double reaction = 0.4;
  Point handcentre() {
    const tarvo::View& hand = overlay()->handview();
    return hand.superview()->convertPointTo(hand.center(), nullptr);
  }
  Point ringcentre() {
    const tarvo::ImageView& ring = overlay()->highlightimgview();
    return ring.superview()->convertPointTo(ring.center(), nullptr);
  }

  // The step grid of the object toolbar's source panel.
  StepsMatrixView& stepgrid() {
    auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
    return *dynamic_cast<StageToolsShapeRepeaterView&>(*toolbar.panels().repeater).stepsmatrixview();
  }
  // The step whose cell the ring stands on, -1 on none.
  int ringstep() {
    const auto& cells = stepgrid().steps();
    for (size_t i = 0; i < cells.size(); ++i)
      if (inwindow(*cells[i]).contains(ringcentre())) return int(i);
    return -1;
  }
  // A drag with the left button from the centre of step `from`'s cell through
  // every next cell to step `to`'s.
  void dragsteps(size_t from, size_t to) {
    const auto& cells = stepgrid().steps();
    window().mouseDown(MouseButton::Left, centre(inwindow(*cells[from])));
    for (size_t i = from + 1; i <= to; ++i) {
      advance(1.0 / 60);
      window().mouseMoved(centre(inwindow(*cells[i])));
    }
    advance(1.0 / 60);
    window().mouseUp(MouseButton::Left, centre(inwindow(*cells[to])));
    advance(0.1);
  }

  // ---- getting there ------------------------------------------------------------
  // The home page's new-song button starts the tutorial at 1.1.
  void startbythenewsong() {
    click(*vc().homeview()->newbutton());
    advance(1.0);
    settle();
    ASSERT_TRUE(manager().active());
    ASSERT_TRUE(reached(0, 0));
  }
  // The next button of each step until that step.
  void skipto(int step) {
    while (manager().currentstep() < step) {
      manager().stepnext();
      settle();
    }
  }
};
