// The tutorial manager over a real stage on the hand-driven clock: the stage is
// UIController's current stage, the stage reports to the manager, the notes
// it plays are recorded with the clock's time, and the tutorial's
// notifications are recorded in order.
#pragma once

#include <gtest/gtest.h>

#include "app/AppNotifications.h"
#include "app/home/HomeFakes.h"
#include "app/shell/ShellFakes.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionEffectSlots.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectSource.h"
#include "stage/world/MStage.h"
#include "tutorial/TutorialNotifications.h"
#include "tutorial/manager/TutorialManager.h"

// On the home fixture, or on the shell fixture when a root view controller is needed.
// A current Session backs the sequencer's step grid and the effect slots.
template <class Base>
struct TutorialFixtureOn : Base {
  using Base::advance;
  // A note together with the main run loop's time at the moment the manager's player was called,
  // so a test can check when a note came as well as which one.
  struct PlayedNote {
    TutorialNote note;
    double at;
  };
  std::vector<PlayedNote> played;
  std::shared_ptr<MStage> stage;
  std::unique_ptr<NoteRecorder> posted;
  std::shared_ptr<Session> session;
  // EffectController is given only a raw pointer to these slots, so they have to live until the
  // controller has been reset.
  std::unique_ptr<SessionEffectSlots> effectslots;

  TutorialManager& manager() { return TutorialManager::instance(); }

  // The order matters: each singleton is reset before it is wired, so nothing set here is wiped by
  // a later reset, and the session is current before the effect slots and the stage are built.
  void SetUp() override {
    Base::SetUp();
    tarvo::UserDefaults::resetForTests();
    TutorialManager::resetForTests();
    // The player captures this fixture and replaces real playback with an entry in `played`. It is
    // set after the manager's reset so that it lands on the instance the test uses.
    manager().notes().setPlayer([this](const TutorialNote& n) {
      played.push_back({n, tarvo::RunLoop::main().now()});
    });
    MStage::setTutorialServices(&manager());
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    EffectController::resetForTests();
    // One session object is shared by the session manager and the sequencer, so a test that
    // changes `session` changes what both were given.
    session = std::make_shared<Session>("tutorial");
    SessionManager::instance().setCurrentSession(session);
    Sequencer::instance().updateWithSession(session);
    effectslots = std::make_unique<SessionEffectSlots>(SessionManager::instance());
    EffectController::instance().setSlotSource(effectslots.get());
    stage = std::make_shared<MStage>(0);
    UIController::instance().stage = stage;
    // Created last, so notifications posted while the stage and session are being set up are not
    // recorded.
    posted = std::make_unique<NoteRecorder>(
        std::initializer_list<std::string>{TutorialNotifications::kTutorialShow,
                                           TutorialNotifications::kTutorialHide,
                                           TutorialNotifications::kTutorialStepupdate,
                                           TutorialNotifications::kTutorialAnim31Updatepos,
                                           AppNotifications::kTutorialToolsShowShapes,
                                           AppNotifications::kTutorialToolsHideShapes,
                                           AppNotifications::kTutorialToolsShowCommand,
                                           AppNotifications::kTutorialToolsHideCommand,
                                           AppNotifications::kTutorialToolsShowShapetoolbar,
                                           AppNotifications::kTutorialToolsHideShapetoolbar,
                                           AppNotifications::kTutorialToolsShowShape,
                                           AppNotifications::kTutorialToolsShowEraser,
                                           AppNotifications::kTutorialNextShow,
                                           AppNotifications::kTutorialCommandKits,
                                           AppNotifications::kTutorialCommandMixer,
                                           AppNotifications::kTutorialCommandFx,
                                           AppNotifications::kTutorialCommandSettings,
                                           StageNotifications::kStagetoolsShapesUpdate,
                                           StageNotifications::kStagetoolsShapeHide,
                                           StageNotifications::kStagetoolsShapeShow});
  }
  void TearDown() override {
    // The recorder goes first, so nothing posted during the teardown is recorded.
    posted.reset();
    TutorialManager::resetForTests();
    // UIController shares ownership of the stage, so both references must be dropped before it can
    // be destroyed.
    UIController::instance().stage.reset();
    // The stage is null if setup stopped early or a test dropped it.
    if (stage) stage->releaseprepare();
    stage.reset();
    MStage::setTutorialServices(nullptr);
    // The controller is reset before the slots are freed, because it was handed a bare pointer to
    // them.
    EffectController::resetForTests();
    effectslots.reset();
    Sequencer::resetForTests();
    SessionManager::resetForTests();
    session.reset();
    Base::TearDown();
  }

  // The tutorial running at that step and substep, the script of the substep applied.
  void at(int step, int substep) {
    // Both numbers count from zero: at(1, 4) starts at step 0, calls stepnext() once, then jumps
    // to substep 4. With substep 0 there is no jump.
    manager().setActive(true);
    manager().start(0, "");
    for (int s = 0; s < step; ++s) manager().stepnext();
    if (substep > 0) manager().gotosubstep(substep);
    // The start's notes and the slides of the camera are over.
    advance(0.5);
    // Counts and played notes therefore start from zero after at(), but the clock has moved on by
    // 0.5 s and the stage keeps its objects.
    posted->notes.clear();
    played.clear();
  }
  // The parameter `at` is a position and hides the method of the same name inside this body.
  std::shared_ptr<MObject> addBall(int shape, cpVect at) {
    auto o = MObjectBasic::make(stage.get(), shape, 0, at, 0.5f);
    stage->objectsadd(o);
    return o;
  }
  std::shared_ptr<MObjectSource> addSource(cpVect at, int track = 0) {
    auto o = MObjectSource::make(stage.get(), 0, 0, at, 0.5f, 4);
    // The track is set before the stage receives the source, so the stage never sees it on another
    // track.
    o->setTrackindex(track);
    stage->objectsadd(o);
    return o;
  }
  int count(const std::string& name) const {
    int n = 0;
    // Each exact match adds one. A name absent from the list in SetUp() gives 0 even if it was
    // posted.
    for (const auto& e : posted->notes) n += e.name == name;
    return n;
  }
};

using TutorialFixture = TutorialFixtureOn<HomeFixture>;
