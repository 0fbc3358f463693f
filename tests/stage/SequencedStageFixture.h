// Stage tests that need the sequencer clock: the engine wired to the
// sequencer on a manual run-loop clock, and a fresh Session made current.
#pragma once

#include <memory>
#include <string>

#include "StageFixture.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace stagetest {

class SequencedStageTest : public StageTest {
 protected:
  std::unique_ptr<EngineWiring> wiring;
  std::shared_ptr<Session> session;

  void wireEngine(AudioEngine& e) override {
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    wiring = std::make_unique<EngineWiring>(e, Sequencer::instance());
    wiring->attach();
  }
  void unwireEngine() override {
    AudioEngine::instance().stopEngine();
    wiring.reset();
    SessionManager::resetForTests();
    tarvo::RunLoop::main().resetForTests();
  }
  // Makes a new Session named `name` current in the engine and its parts.
  void useNewSession(const std::string& name) {
    session = std::make_shared<Session>(name);
    SessionManager::instance().setCurrentSession(session);
    AudioEngine::instance().setCurrentSession(session);
    wiring->updateEnginePartsWithSession();
  }
};

}  // namespace stagetest
