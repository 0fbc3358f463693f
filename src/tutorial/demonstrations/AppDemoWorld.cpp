/*
 * Answers the demonstrations' questions by reading the running app at the moment of each call.
 * Nothing is cached, so two calls in a row may differ. Without a current stage the stage queries
 * fall back to -1 or false, and the strip query falls back to an empty rectangle.
 */
#include "tutorial/demonstrations/AppDemoWorld.h"

#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "stage/objects/MObjectSource.h"
#include "stage/world/MStage.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsKitSetsStrip.h"
#include "stagetools/strips/StageToolsView.h"

namespace {
constexpr int kSourceShape = 20;
}

int AppDemoWorld::plateform() const {
  return UIController::instance().plateform;
}
double AppDemoWorld::screenwidth() const {
  return UIController::instance().screensize.width;
}
bool AppDemoWorld::isiPhoneX() const {
  return UIController::instance().isiPhoneX();
}
bool AppDemoWorld::currentshapesmore() const {
  return UIController::instance().currentshapesmore;
}
int AppDemoWorld::placingtool() const {
  const MStage* s = UIController::instance().currentstage();
  // -1 stands for no stage, so a caller comparing with a tool number gets no match.
  return s ? s->physic_shape_type : -1;
}
bool AppDemoWorld::eraser() const {
  const MStage* s = UIController::instance().currentstage();
  return s && s->eraser;
}
bool AppDemoWorld::dragging(int shapetype) const {
  const MStage* s = UIController::instance().currentstage();
  if (!s) return false;
  // One dragged object of the given shape is enough; empty entries in the list are skipped.
  for (const auto& o : s->objects())
    if (o && o->shape_type == shapetype && o->dragging) return true;
  return false;
}
int AppDemoWorld::selectedsourcetrack() const {
  const MStage* s = UIController::instance().currentstage();
  if (!s) return -1;
  auto o = s->getselectionobject();
  if (!o || o->shape_type != kSourceShape) return -1;
  // The shape number alone does not prove the class, so the cast is checked too, and a mismatch
  // also gives -1.
  auto* source = dynamic_cast<MObjectSource*>(o.get());
  return source ? source->trackindex() : -1;
}
bool AppDemoWorld::stepevent(int step, int track) const {
  return Sequencer::instance().getStepEvent(step, track);
}
tarvo::Rect AppDemoWorld::kitsetstrip() const {
  const ViewController* c = UIController::instance().controller;
  if (!c) return {};
  // Searches the mounted views for the stage tools and takes the first that has a command bar.
  for (const auto& v : c->mount(RootMount::StageTools)->subviews())
    if (auto tools = std::dynamic_pointer_cast<StageToolsView>(v))
      if (const auto& command = tools->strips().command) {
        const StageToolsKitSetsStrip& strip = *command->kitsstrip();
        return strip.convertRectTo(strip.bounds(), nullptr);
      }
  return {};
}
