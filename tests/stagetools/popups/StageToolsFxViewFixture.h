// The effects popup mounted on the command bar's rig (real engine on the
// offline back end, Session, kit and song managers, a new song on a real
// stage), with finger helpers for its pager and XY pads.
#pragma once

#include <memory>

#include "app/AppNotifications.h"
#include "app/shell/AppServices.h"
#include "app/shell/EngineServicesAdapter.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "stagetools/popups/StageToolsFxView.h"
#include "stagetools/strips/CommandBarFixture.h"

struct StageToolsFxViewFixture : CommandBarFixture {
  std::shared_ptr<StageToolsFxView> popup;
  EngineServicesAdapter engineservices;  // the dry/wet bars read and write through it

  void SetUp() override {
    CommandBarFixture::SetUp();
    AppServices::setEngine(&engineservices);
    popup = std::make_shared<StageToolsFxView>();
    window->rootView().addSubview(popup);
  }
  void TearDown() override {
    popup->removeFromSuperview();
    popup.reset();
    AppServices::setEngine(nullptr);
    CommandBarFixture::TearDown();
  }

  static Session& session() { return *SessionManager::instance().currentSession(); }
  static EffectController& fx() { return EffectController::instance(); }
  StageToolsFxPanelView& panel(int slot) const { return *popup->panel(slot); }
  StageToolsFxTrackPadView& pad(int slot) const { return *popup->panel(slot)->trackpadview(); }

  void open() {
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsfxShow);
    advance(0.5);
  }
  void close() { tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsfxHide); }

  // A quick swipe to the left over a slot's pager, released while moving.
  void swipepager(int slot, double pages) {
    tarvo::ScrollView& pager = *panel(slot).fxsscrollview();
    const double travel = pages * pager.bounds().size.width;
    // From a quarter in from its right end: the ends hold the arrows.
    const tarvo::Point start =
        pager.convertPointTo({pager.bounds().maxX() - pager.bounds().size.width / 4, 25}, nullptr);
    window->touchBegan(1, start);
    for (int i = 1; i <= 10; ++i) {
      advance(1.0 / 60);
      window->touchMoved(1, {start.x - travel * i / 10, start.y});
    }
    window->touchEnded(1, {start.x - travel, start.y});
    advance(3.0);
  }

  // A pad point (in the pad's own points, may lie outside it) in window points.
  tarvo::Point onpad(int slot, tarvo::Point p) const { return pad(slot).convertPointTo(p, nullptr); }
};
