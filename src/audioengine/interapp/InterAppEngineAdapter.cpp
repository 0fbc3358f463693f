// Inter-app engine adapter: see InterAppEngineAdapter.h.
#include "audioengine/interapp/InterAppEngineAdapter.h"

#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/sequencer/Transport.h"
#include "platform/audio/InterAppEndpoint.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/foundation/RunLoop.h"

namespace {
// JACK's general failure bit: the JACK back end exists but does not render.
constexpr int kEndpointNotRendering = 0x01;
}  // namespace

// Forwards calls both ways between the inter-app controller and the sound engine. Transport,
// tempo, background and retire requests go to the engine's objects, while publication, play, stop
// and offset queries go to the controller. The adapter holds no state beyond four references, so
// those objects must outlive it. The one choice it makes is in startEngine, which decides whether
// there is a rendering endpoint to publish.
InterAppEngineAdapter::InterAppEngineAdapter(AudioEngine& engine, Sequencer& sequencer, Transport& transport,
                                             IAAController& iaa)
    : engine_(engine), sequencer_(sequencer), transport_(transport), iaa_(iaa) {}

void InterAppEngineAdapter::performOnMain(std::function<void()> task) {
  tarvo::RunLoop::main().performOnMain(std::move(task));
}

void InterAppEngineAdapter::playFromIAA() {
  transport_.playFromIAA();
}

void InterAppEngineAdapter::stopFromIAA() {
  transport_.stopFromIAA();
}

void InterAppEngineAdapter::setBpm(float bpm) {
  sequencer_.setBpm(bpm);
}

bool InterAppEngineAdapter::getAudioBackgroundOn() {
  return BackgroundModeSetting::getAudioBackgroundOn();
}

void InterAppEngineAdapter::setAudioBackgroundOn() {
  BackgroundModeSetting::setAudioBackgroundOn();
}

void InterAppEngineAdapter::checkStartStopEngine() {
  engine_.checkStartStopEngine();
}

void InterAppEngineAdapter::retire(std::shared_ptr<const void> object) {
  // Without a controller nothing renders, and the object may go now.
  if (tarvo::AudioController* c = engine_.audioController()) c->retire(std::move(object));
}

// Ends in one of three ways: a running endpoint is passed on with code 0; an endpoint that exists
// but is not running gives null with 0x01; no controller, or a back end of another kind, gives
// null with the last JACK connect failure.
void InterAppEngineAdapter::startEngine() {
  tarvo::AudioController* c = engine_.audioController();
  // The pointer form of dynamic_cast yields null for a back end that is no InterAppEndpoint, so
  // one null test below covers that case and the missing controller.
  auto* endpoint = c ? dynamic_cast<tarvo::InterAppEndpoint*>(&c->backend()) : nullptr;
  if (endpoint && c->running()) {
    iaa_.startEngine(endpoint, 0);
    return;
  }
  iaa_.startEngine(nullptr, endpoint ? kEndpointNotRendering : tarvo::JackAudioBackend::lastConnectFailure());
}

bool InterAppEngineAdapter::isConnected() const {
  return iaa_.isConnected();
}

void InterAppEngineAdapter::play() {
  iaa_.play();
}

void InterAppEngineAdapter::stop() {
  iaa_.stop();
}

double InterAppEngineAdapter::framesOffset() const {
  return iaa_.framesOffset();
}
