/*
 * Creates the stage page's tools and wires them together once for a given root view. install()
 * makes the strips first, because the top bar takes them at construction, then attaches the bar,
 * the dimming layer's command view and the popups. A mount or layer that is null is skipped, and
 * the rest is still installed.
 */
#include "stagetools/strips/StageToolsInstaller.h"

#include "app/controls/PopupBgView.h"
#include "app/shell/ViewController.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/popups/StageToolsFxView.h"
#include "stagetools/popups/StageToolsKitsView.h"
#include "stagetools/popups/StageToolsMixerView.h"
#include "stagetools/popups/StageToolsScaleView.h"
#include "stagetools/popups/StageToolsSetsView.h"
#include "stagetools/popups/StageToolsSettingsView.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsSamplerView.h"
#include "stagetools/strips/StageToolsTimelineView.h"
#include "stagetools/strips/StageToolsView.h"
#include "stagetools/toolbars/StageToolsShapeBasicView.h"
#include "stagetools/toolbars/StageToolsShapeLfoView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterAdvancedView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterView.h"
#include "stagetools/toolbars/StageToolsShapeScaleView.h"
#include "stagetools/toolbars/StageToolsShapeView.h"

std::shared_ptr<StageToolsShapeView> StageToolsInstaller::makeshapeview() {
  auto repeater = std::make_shared<StageToolsShapeRepeaterView>();
  StageToolsShapeView::Panels panels;
  panels.basic = std::make_shared<StageToolsShapeBasicView>();
  panels.repeater = repeater;
  panels.repeateradvanced = std::make_shared<StageToolsShapeRepeaterAdvancedView>();
  panels.scale = std::make_shared<StageToolsShapeScaleView>();
  panels.lfo = std::make_shared<StageToolsShapeLfoView>();
  // The panel and this callback travel together in panels. A weak pointer keeps the callback from
  // prolonging the repeater panel's life, and a call after the panel has gone does nothing.
  std::weak_ptr<StageToolsShapeRepeaterView> weak = repeater;
  panels.updateadvancedbutton = [weak](bool open) {
    if (auto r = weak.lock()) r->updateadvancedbutton(open);
  };
  return std::make_shared<StageToolsShapeView>(panels);
}

std::shared_ptr<StageToolsView> StageToolsInstaller::install(ViewController& vc) {
  StageToolsView::Strips strips;
  strips.command = std::make_shared<StageToolsCommandView>();
  strips.shapes = std::make_shared<StageToolsShapesView>();
  strips.shape = makeshapeview();
  strips.timeline = std::make_shared<StageToolsTimelineView>();
  strips.sampler = std::make_shared<StageToolsSamplerView>();
  auto bar = std::make_shared<StageToolsView>(strips);
  // Without this mount the bar is still built and returned, but it is in no view tree, and it
  // lives only as long as the caller holds it.
  if (tarvo::View* mount = vc.mount(RootMount::StageTools)) mount->addSubview(bar);
  // The dimming layer gets the same command view that the bar was built with, not a second one, so
  // both act on one object.
  if (auto dim = vc.popupbgview()) dim->setCommandview(strips.command);
  // The popups are handed straight to the mount and no pointer to them is kept here; without the
  // mount they are not created.
  if (tarvo::View* popups = vc.mount(RootMount::StagePopups)) {
    popups->addSubview(std::make_shared<StageToolsSettingsView>());
    popups->addSubview(std::make_shared<StageToolsMixerView>());
    popups->addSubview(std::make_shared<StageToolsFxView>());
    popups->addSubview(std::make_shared<StageToolsScaleView>());
    popups->addSubview(std::make_shared<StageToolsSetsView>());
    popups->addSubview(std::make_shared<StageToolsKitsView>());
  }
  return bar;
}
