#include "stagetools/toolbars/StepsMatrixView.h"

#include <algorithm>

#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/song/MUndoManager.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;

namespace {

// A step whose accent is exactly this was set at a raised accent; a tap
// brings it back to a plain step instead of clearing it.
constexpr float kRaisedAccent = 1.8f;

Sequencer& sequencer() {
  return Sequencer::instance();
}

}  // namespace

StepsMatrixView::StepsMatrixView(const Rect& frame, int stepslinecount)
    : View(frame), stepslinecount_(stepslinecount) {
  setMultipleTouchEnabled(true);
  steps16view_ = std::make_shared<View>(Rect{0, 0, frame.size.width, frame.size.height});
  steps16view_->setUserInteractionEnabled(false);  // the grid itself takes the touches
  addSubview(steps16view_);
  initstepsview(kColumns);

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(EngineNotifications::kUpdateCurrentPattern, [this](const Notification&) {
        stepscountupdate();
        stepsupdate();
      }));
  observers_.push_back(nc.addObserver(EngineNotifications::kUpdateSequencerTimer,
                                      [this](const Notification&) { updatestepslights(); }));
}

StepsMatrixView::~StepsMatrixView() = default;

void StepsMatrixView::initstepsview(int count) {
  const UIController& ui = UIController::instance();
  const double r = ui.uiratio;
  // Cells are sized for 32 steps to the row; the width is not scaled by the ratio.
  stepwidth_ = (ui.plateform == 1 ? 11.5 : 17.0) * (32 / count);
  for (int i = 0; i < stepslinecount_; ++i)
    for (int j = 0; j < count; ++j) {
      auto cell = std::make_shared<StepsMatrixStep>(Rect{j * stepwidth_, 68 * r * i, stepwidth_, 50 * r},
                                                    i * count + j);
      steps16view_->addSubview(cell);
      steps16_.push_back(cell);
    }
}

std::pair<int64_t, int64_t> StepsMatrixView::trackstep(int cell) const {
  if (stepslinecount_ == 1) return {sequencer().currentTrackIndex(), cell};
  return {cell / kColumns, cell % kColumns};
}

void StepsMatrixView::stepscountupdate() {
  const double r = UIController::instance().uiratio;
  Rect f = frame();
  f.size.width = 2 * double(sequencer().getCurrentPatternStepCount()) * stepwidth_ + 3 * r;
  setFrame(f);
}

void StepsMatrixView::stepsupdate() {
  const int64_t count = sequencer().getCurrentPatternStepCount();
  for (auto& cell : steps16_) {
    const auto [track, step] = trackstep(cell->tag());
    if (step < count) cell->setState(sequencer().getStepEvent(step, track) ? 1 : 0);
  }
}

void StepsMatrixView::updatestepslights() {
  const int64_t playing = sequencer().currentStepIndex();
  for (auto& cell : steps16_)
    if (trackstep(cell->tag()).second == playing) cell->light();
}

bool StepsMatrixView::reaches(Point p) const {
  return p.x < 0 && p.x >= -stepwidth_ / 2 && p.y >= 0 && p.y < bounds().size.height;
}

int StepsMatrixView::cellat(const Touch& touch) const {
  Point p = touch.locationInView(steps16view_.get());
  // Just left of the first column counts as the first column.
  if (p.x < 0 && p.x >= -stepwidth_ / 2) p.x = 0;
  for (const auto& v : steps16view_->subviews())
    if (v->tag() >= 0 && v->frame().contains(p)) return v->tag();
  return -1;
}

void StepsMatrixView::setcell(int cell) {
  const auto [track, step] = trackstep(cell);
  sequencer().selectStep(step, track);
  steps16_[size_t(cell)]->setState(1);
}

void StepsMatrixView::clearcell(int cell) {
  const auto [track, step] = trackstep(cell);
  sequencer().unselectStep(step, track);
  steps16_[size_t(cell)]->setState(0);
}

void StepsMatrixView::touchesBegan(const TouchSet& touches, const Event&) {
  // One undo step per touch-began event, whether or not it hits a cell.
  if (auto& stage = UIController::instance().stage) stage->undomanager().addundo();
  for (const Touch* t : touches) {
    TouchEntry entry{t->id, cellat(*t), kModeUnchosen};
    if (entry.cell >= 0) {
      const auto [track, step] = trackstep(entry.cell);
      if (!sequencer().getStepEvent(step, track)) {
        setcell(entry.cell);
        entry.mode = kModeSet;
        NotificationCenter::defaultCenter().post(StageToolsNotifications::kTutorialStepsUpdate);
      } else if (sequencer().getStepAccent(step, track) == kRaisedAccent) {
        setcell(entry.cell);
        entry.mode = kModeSet;
      } else {
        clearcell(entry.cell);
        entry.mode = kModeClear;
      }
    }
    currenttouches_.push_back(entry);
  }
}

void StepsMatrixView::touchesMoved(const TouchSet& touches, const Event&) {
  for (const Touch* t : touches) {
    auto entry = std::find_if(currenttouches_.begin(), currenttouches_.end(),
                              [&](const TouchEntry& e) { return e.touch == t->id; });
    if (entry == currenttouches_.end()) continue;
    const int cell = cellat(*t);
    // Leaving the row forgets the cell, so coming back paints it again.
    if (cell < 0) {
      entry->cell = -1;
      continue;
    }
    if (cell == entry->cell || cell >= int(steps16_.size())) continue;
    entry->cell = cell;
    // The mode chosen at the start is painted, whatever the step holds now.
    if (entry->mode == kModeClear) {
      clearcell(cell);
    } else {
      setcell(cell);
      NotificationCenter::defaultCenter().post(StageToolsNotifications::kTutorialStepsUpdate);
    }
  }
  AppServices::checktoolsaction(StageToolsActions::kStepGridEdited);
}

void StepsMatrixView::touchesEnded(const TouchSet& touches, const Event&) {
  for (const Touch* t : touches)
    std::erase_if(currenttouches_, [&](const TouchEntry& e) { return e.touch == t->id; });
  AppServices::checktoolsaction(StageToolsActions::kStepGridEdited);
  AppServices::saveneeded();
}

// A touch taken away by the system ends like a lifted finger: its edits stay.
void StepsMatrixView::touchesCancelled(const TouchSet& touches, const Event& event) {
  touchesEnded(touches, event);
}
