/*
 * Drives an EffectController through SessionEffectSlots and checks that its changes land in the
 * SessionManager's current Session. The slots look the Session up through the manager, so it can
 * be absent at first and set later; updateWithSession then brings the controller in line with it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SessionTestSupport.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionEffectSlots.h"
#include "audioengine/session/SessionManager.h"

class SessionEffectSlotsTest : public sessiontest::SessionEnvironment {};

TEST_F(SessionEffectSlotsTest, TheControllerDrivesTheCurrentSessionsSlots) {
  SessionManager& manager = SessionManager::instance();
  SessionEffectSlots slots(manager);
  EffectController controller;
  controller.setSlotSource(&slots);

  EXPECT_FALSE(slots.hasSession());
  controller.setEffectWithFilter(0, 3);  // no Session: nothing happens
  EXPECT_EQ(controller.currentFilterIndex(0), -1);

  auto session = std::make_shared<Session>("fx");
  session->setEffectWithFilter(0, 11);
  session->setEffectWithFilter(1, 2);
  manager.setCurrentSession(session);
  controller.updateWithSession();
  EXPECT_EQ(controller.currentFilterIndex(0), 11);
  EXPECT_EQ(controller.currentFilterIndex(1), 2);
  EXPECT_FALSE(session->getEffectIsLoading(0));

  controller.setEffectWithFilter(1, 9);
  EXPECT_EQ(session->getEffectFX(1), 9);
  // 13 lies past the last filter, 12, so the call is ignored and 9 stays.
  controller.setEffectWithFilter(1, 13);
  EXPECT_EQ(session->getEffectFX(1), 9);
  controller.setEffectParamX(1, 0.9f);
  EXPECT_FLOAT_EQ(session->getEffectParamX(1), 0.9f);
  controller.setEffectParamY(1, 0.505f);
  // 0.505 is stored as 0.5, whereas 0.9 above is kept as given.
  EXPECT_FLOAT_EQ(session->getEffectParamY(1), 0.5f);
  controller.setEffectOn(1, true);
  EXPECT_TRUE(slots.getEffectOn(1));
  controller.setEffectToMASTER(1);
  EXPECT_TRUE(slots.effectIsMASTER(1));
  EXPECT_FALSE(slots.effectIsAUX(1));
  // The manager is shared by the whole process, so the Session is taken out again.
  manager.setCurrentSession(nullptr);
}
