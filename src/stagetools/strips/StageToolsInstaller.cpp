#include "stagetools/strips/StageToolsInstaller.h"

#include "app/controls/PopupBgView.h"
#include "app/shell/ViewController.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsSamplerView.h"
#include "stagetools/strips/StageToolsTimelineView.h"
#include "stagetools/strips/StageToolsView.h"

std::shared_ptr<StageToolsView> StageToolsInstaller::install(ViewController& vc) {
  StageToolsView::Strips strips;
  strips.command = std::make_shared<StageToolsCommandView>();
  strips.shapes = std::make_shared<StageToolsStrip>();
  strips.shape = std::make_shared<StageToolsStrip>();
  strips.timeline = std::make_shared<StageToolsTimelineView>();
  strips.sampler = std::make_shared<StageToolsSamplerView>();
  auto bar = std::make_shared<StageToolsView>(strips);
  if (tarvo::View* mount = vc.mount(RootMount::StageTools)) mount->addSubview(bar);
  if (auto dim = vc.popupbgview()) dim->setCommandview(strips.command);
  return bar;
}
