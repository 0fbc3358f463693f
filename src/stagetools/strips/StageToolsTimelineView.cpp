/*
 * Builds the ruler once in the constructor, then reacts to four notifications: one resizes the
 * content, one moves the cursor, one rewrites the frame number and one turns following back on.
 * The strip keeps no frame count of its own; each handler asks the current stage. The width of
 * contentview_ is the shared scale: render() sets it, and both cursorupdate() and the touch
 * handling in the scroll view measure frames against it.
 */
#include "stagetools/strips/StageToolsTimelineView.h"

#include <cmath>
#include <cstdio>

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StripPlacement.h"

using namespace tarvo;

namespace {

// Left: three buttons of 50 with 1-point gaps; right: the time column.
constexpr double kButtonWidth = 50;
// 3 * 50 + 4 = 154. The buttons start at 0, 51 and 102, so the last ends at 152 and two points
// remain before the ruler.
constexpr double kRulerX = 3 * kButtonWidth + 4;
constexpr double kTimeColumn = 110;

}  // namespace

StageToolsTimelineView::StageToolsTimelineView()
    : StageToolsStrip(Rect{0, 0, StripPlacement::pagewidth(), kHeight}) {
  namespace N = StageToolsNotifications;
  const double width = bounds().size.width;
  setBackgroundColor(ControlsLook::nearblack);
  // Starts just under the bottom edge, in the same place hide() moves it to, until show() raises
  // it.
  setCenter({StripPlacement::centerx(), StripPlacement::bottom() + kHeight / 2});

  makebutton(0, "arrow_left_small", &StageToolsTimelineView::firstframe);
  makebutton(kButtonWidth + 1, "arrow_right_small", &StageToolsTimelineView::nextframe);
  makebutton(2 * (kButtonWidth + 1), "back", &StageToolsTimelineView::undo);

  scrollview_ = std::make_shared<StageToolsTimelineScrollView>(
      Rect{kRulerX, 0, width - kRulerX - kTimeColumn, kHeight});
  scrollview_->setBackgroundColor(ControlsLook::darkhigh);
  scrollview_->setClipsToBounds(true);
  // A drag by the user stops the following, so the cursor does not pull the ruler away; show() or
  // the autoscroll notification resumes it.
  scrollview_->onWillBeginDragging = [this](ScrollView&) { autoscroll_ = false; };
  addSubview(scrollview_);
  // No width yet: buildruler() sets it from the scroll view's width, so both views must exist
  // before that call. The one-point inset and the height of 78 leave a thin border inside the
  // 80-point strip.
  contentview_ = std::make_shared<View>(Rect{1, 1, 0, kRulerHeight});
  contentview_->setTag(StageToolsTimelineScrollView::kContentTag);
  contentview_->setBackgroundColor(ControlsLook::cream);
  scrollview_->addSubview(contentview_);
  cursorview_ = std::make_shared<View>(Rect{0, 0, 2, kHeight});
  cursorview_->setCenter({1, kHeight / 2});
  cursorview_->setBackgroundColor(ControlsLook::winehigh);
  // The cursor lies over the ruler and must not take touches meant for it.
  cursorview_->setUserInteractionEnabled(false);
  scrollview_->addSubview(cursorview_);
  buildruler();

  timelabel_ = std::make_shared<Label>(Rect{width - kTimeColumn, 4, kTimeColumn, 44});
  timelabel_->setFont(Font(ControlsLook::fontMedium, 34));
  currentframelabel_ = std::make_shared<Label>(Rect{width - kTimeColumn, 48, kTimeColumn, 28});
  currentframelabel_->setFont(Font(ControlsLook::fontMedium, 20));
  for (auto& l : {timelabel_, currentframelabel_}) {
    l->setTextAlignment(TextAlignment::Center);
    l->setTextColor(ControlsLook::cream);
    l->setBackgroundColor(Color::clear());
    l->setUserInteractionEnabled(false);
    addSubview(l);
  }
  timelabel_->setText(timetostring());
  currentframeupdate();

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(N::kStagetoolsTimelineRender, [this](const Notification&) { render(); }));
  observers_.push_back(
      nc.addObserver(N::kStagetoolsTimelineCursor, [this](const Notification&) { cursorupdate(); }));
  observers_.push_back(
      nc.addObserver(N::kStagetoolsTimelineStep, [this](const Notification&) { currentframeupdate(); }));
  observers_.push_back(
      nc.addObserver(N::kStagetoolsTimelineAutoscroll, [this](const Notification&) { autoscrollenable(); }));
}

StageToolsTimelineView::~StageToolsTimelineView() = default;

std::shared_ptr<Button> StageToolsTimelineView::makebutton(double x, const char* picture,
                                                           void (StageToolsTimelineView::*action)()) {
  auto b = std::make_shared<Button>(Rect{x, 0, kButtonWidth, kHeight});
  b->setBackgroundColor(ControlsLook::darkhigh);
  b->setImage(Image::named(picture));
  b->addTarget(ControlEvent::TouchUpInside, [this, action](Control&) { (this->*action)(); });
  addSubview(b);
  buttons_.push_back(b);
  return b;
}

// One mark per second across 50 seconds, every fifth one full black and
// numbered.
void StageToolsTimelineView::buildruler() {
  // Points per second. 1200 frames at 60 per second make 20 seconds per ruler width, so a
  // 600-point ruler gives s = 30 and the 50 marks span 1500 points.
  const double s = scrollview_->bounds().size.width * kFramesPerSecond / kFramesPerWidth;
  contentview_->setFrame({1, 1, s * kMarks, kRulerHeight});
  scrollview_->setContentSize({s * kMarks + 2, kRulerHeight});
  for (int i = 0; i < kMarks; ++i) {
    auto mark = std::make_shared<View>(Rect{s * i, 0, 1, 10});
    mark->setBackgroundColor(Color::black());
    mark->setUserInteractionEnabled(false);
    if (i % 5 != 0) mark->setAlpha(0.3);
    contentview_->addSubview(mark);
    marks_.push_back(mark);
    // Marks 0, 5, 10 and so on up to 45 go on to get a label; the others end here, faint and
    // without a number.
    if (i % 5 != 0) continue;
    auto label = std::make_shared<Label>(Rect{s * i + 4, 0, s, 20});
    label->setBackgroundColor(Color::clear());
    label->setTextColor(ControlsLook::nearblack);
    label->setFont(Font(ControlsLook::fontMedium, 14));
    label->setText(std::to_string(i));
    label->setUserInteractionEnabled(false);
    contentview_->addSubview(label);
    secondlabels_.push_back(label);
  }
}

void StageToolsTimelineView::show() {
  // Mirrors hide(): the centre is half a height above the bottom line instead of below it. With
  // the bottom at 320 the centre is 280 when shown and 360 when hidden.
  setCenter({StripPlacement::centerx(), StripPlacement::bottom() - bounds().size.height / 2});
  autoscroll_ = true;
  StageToolsStrip::show();
}

void StageToolsTimelineView::hide() {
  setCenter({StripPlacement::centerx(), StripPlacement::bottom() + bounds().size.height / 2});
  StageToolsStrip::hide();
}

void StageToolsTimelineView::render() {
  MStage* stage = UIController::instance().currentstage();
  if (!visible() || !stage) return;
  // At a ruler width of 600, 2400 frames give 2400 * 600 / 1200 = 1200 points. The scrollable
  // width is half as much again, 1800, so there is blank room past the last frame.
  const double length = stage->timeline().framescount() * scrollview_->bounds().size.width / kFramesPerWidth;
  contentview_->setFrame({1, 1, length, kRulerHeight});
  scrollview_->setContentSize({1.5 * length, kRulerHeight});
}

void StageToolsTimelineView::cursorupdate() {
  MStage* stage = UIController::instance().currentstage();
  if (!visible() || !stage) return;
  const MTimeline& timeline = stage->timeline();
  // Without frames the cursor rests at the start.
  double x = 1;
  // The starting 1 matches the content's one-point inset. Frame 300 of 1200 on a 600-point content
  // gives 1 + 0.25 * 600 = 151; the cast to double keeps the fraction from being cut to zero.
  if (timeline.framescount() > 0)
    x += double(timeline.currentframe()) / timeline.framescount() * contentview_->bounds().size.width;
  cursorview_->setCenter({x, cursorview_->center().y});
  const double w = scrollview_->bounds().size.width;
  // Scrolls once the cursor passes the middle of the visible part, and puts it back on the middle:
  // with w = 600 and offset 0, a cursor at 451 moves the offset to 151.
  if (autoscroll_ && x - scrollview_->contentOffset().x > w / 2)
    scrollview_->setContentOffset({x - w / 2, 0});
}

void StageToolsTimelineView::currentframeupdate() {
  MStage* stage = UIController::instance().currentstage();
  currentframelabel_->setText(std::to_string(stage ? stage->timeline().currentframe() : 0));
}

std::string StageToolsTimelineView::timetostring() const {
  MStage* stage = UIController::instance().currentstage();
  const int frame = stage ? stage->timeline().currentframe() : 0;
  // Rounded to hundredths before the test against 10, so the padding agrees with the digits
  // printed. Frame 315 gives 5.25 and the text 05.25; frame 600 gives 10.00 without the extra
  // zero.
  const double t = std::round(frame * 100.0 / kFramesPerSecond) / 100;
  char text[32];
  std::snprintf(text, sizeof text, t < 10 ? "0%.2f" : "%.2f", t);
  return text;
}

void StageToolsTimelineView::nextframe() {
  MStage* stage = UIController::instance().currentstage();
  if (!stage) return;
  // A running stage is paused first, so one press means one step; further presses find it paused
  // and just step.
  if (!stage->paused) stage->pause();
  stage->physic_loop_step();
}

void StageToolsTimelineView::firstframe() {
  if (MStage* stage = UIController::instance().currentstage()) stage->timeline().seek(0);
}

void StageToolsTimelineView::undo() {
  if (MStage* stage = UIController::instance().currentstage()) stage->timeline().undo();
}
