// Inter-app audio controller: see IAAController.h.
#include "audioengine/interapp/IAAController.h"

#include <cmath>

#include "audioengine/EngineNotifications.h"
#include "audioengine/interapp/HostIconData.h"
#include "audioengine/interapp/InterAppEngineServices.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/NotificationCenter.h"

IAAController& IAAController::instance() {
  return tarvo::ServiceSlot<IAAController>::get([] { return make(); });
}

std::unique_ptr<IAAController> IAAController::make() {
  // The constructor is private, which std::make_unique cannot reach, so the object is made with
  // new.
  std::unique_ptr<IAAController> c(new IAAController());
  c->initEngine();
  return c;
}

void IAAController::resetForTests() {
  tarvo::ServiceSlot<IAAController>::dropMade();
}

IAAController::IAAController()
    : listener_([this] { checkIsConnected(); }, [this] { updateStatefromCallBack(); }) {}

IAAController::~IAAController() {
  *alive_ = false;
  // Stopping joins the listener thread, whose callbacks lock mutex_. Joining with the mutex held
  // could wait forever, so the lock comes after.
  listener_.stop();
  std::lock_guard<std::mutex> lock(mutex_);
  if (endpoint_) endpoint_->setListener(nullptr);
}

void IAAController::setServices(InterAppEngineServices* services) {
  std::lock_guard<std::mutex> lock(mutex_);
  services_ = services;
}

void IAAController::initEngine() {
  isConnected_ = false;
  status_ = 0;
  framesOffset_ = 0;
}

// Callers hold mutex_, and the queued task locks it again, so performOnMain must queue the task
// and not run it in place. The task holds its own share of the alive flag and touches the
// controller only after checking it, since the controller may be gone by then.
void IAAController::onMain(std::function<void(InterAppEngineServices&)> task) {
  if (!services_) return;
  services_->performOnMain([this, alive = alive_, task = std::move(task)] {
    if (!*alive) return;
    InterAppEngineServices* services = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Services are read again because setServices() may have changed them since queuing. The
      // lock ends before the task runs, so a task may call back into methods that take mutex_.
      services = services_;
    }
    if (services) task(*services);
  });
}

// --- publication ---

void IAAController::startEngine(tarvo::InterAppEndpoint* endpoint, int failure) {
  foregroundToken_ = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kAppWillEnterForeground,
      [this](const tarvo::Notification&) { willEnterForeground(); });
  published_ = false;
  if (!endpoint) {
    TLOG("IAA Error Publishing TARVO as a Remote Instrument result: %d", failure);
    return;
  }
  const char* step = "starting the listener thread";
  // The thread must be waiting before the endpoint gets its listener below, and a failure must
  // show before endpoint_ and published_ are set; the early return then leaves the controller
  // unpublished.
  const long error = listenerFailureForTests_ != 0 ? listenerFailureForTests_ : listener_.start(&step);
  if (error != 0) {
    // Without its listener the endpoint would play for a host it cannot follow:
    // give it up, and the engine goes on on another back end.
    TLOG("error %ld from %s", error, step);
    endpoint->withdraw();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoint_ = endpoint;
    processTransport_.store(&endpoint->hostTransport());
    published_ = true;
  }
  // Done outside the lock, because the shutdown and closed callbacks take mutex_ themselves.
  endpoint->setListener(this);
  // A host may have connected between activation and now.
  checkIsConnected();
}

// --- connection ---

void IAAController::checkIsConnected() {
  std::lock_guard<std::mutex> lock(mutex_);
  checkIsConnectedLocked();
}

void IAAController::checkIsConnectedLocked() {
  if (!endpoint_) {
    isConnected_ = false;
    return;
  }
  bool connected = false;
  // A failed read says nothing about the host, so the last known state stays and no change is
  // announced.
  if (!endpoint_->queryConnected(&connected)) {
    TLOG("The host connection could not be read; it stays %s",
         isConnected_.load() ? "connected" : "disconnected");
    return;
  }
  if (connected == isConnected_.load()) return;
  connectionChangedLocked(connected);
}

void IAAController::connectionChangedLocked(bool connected) {
  // The flag is stored first: fetchRecordLocked() gives up while it is still false.
  isConnected_ = connected;
  if (connected) {
    // The engine keeps playing in the background for a host.
    onMain([](InterAppEngineServices& s) {
      if (!s.getAudioBackgroundOn()) s.setAudioBackgroundOn();
    });
    fetchRecordLocked();
  } else {
    // No host procedure runs once the host has gone.
    setRecordLocked(nullptr);
  }
  // Queued after the background audio task, so the engine check on the main thread already sees
  // that setting.
  onMain([](InterAppEngineServices& s) {
    s.checkStartStopEngine();
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kIaaUpdateState);
  });
}

// --- callback record ---

void IAAController::getHostCallBackInfo() {
  std::lock_guard<std::mutex> lock(mutex_);
  fetchRecordLocked();
}

void IAAController::fetchRecordLocked() {
  if (!isConnected_.load()) return;
  setRecordLocked(endpoint_ ? HostCallbackInfo::over(endpoint_->hostTransport()) : nullptr);
}

void IAAController::setRecordLocked(std::shared_ptr<const HostCallbackInfo> record) {
  // The old record is moved aside so that it stays alive at least until liveRecord_ points at its
  // successor.
  std::shared_ptr<const HostCallbackInfo> old = std::move(record_);
  record_ = std::move(record);
  liveRecord_.store(record_.get(), std::memory_order_release);
  if (!old) return;
  // A render cycle may still be calling the old record: it goes once none can.
  onMain([old](InterAppEngineServices& s) { s.retire(old); });
}

// Goes through liveRecord_ and not record_, which needs the mutex that the render thread must not
// wait for.
bool IAAController::hostTempo(double* tempo) const {
  const HostCallbackInfo* r = liveRecord_.load(std::memory_order_acquire);
  if (!r || !r->hostUserData || !r->beatAndTempoProc) return false;
  return r->beatAndTempoProc(r->hostUserData, nullptr, tempo) == kHostCallbackNoError;
}

bool IAAController::hasBeatSync() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both outputs are null because only the return code matters: a connected host that keeps no bar
  // and beat gives false.
  return published_ && record_ && record_->hostUserData && record_->beatAndTempoProc &&
         record_->beatAndTempoProc(record_->hostUserData, nullptr, nullptr) == kHostCallbackNoError;
}

// --- host transport ---

void IAAController::updateStatefromCallBack() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!isConnected_.load()) return;
  if (!record_) fetchRecordLocked();
  if (!record_ || !record_->transportStateProc2) return;
  bool playing = false;
  double sample = 0;
  if (record_->transportStateProc2(record_->hostUserData, &playing, nullptr, nullptr, &sample, nullptr,
                                   nullptr, nullptr) != kHostCallbackNoError)
    return;
  if (!playing) {
    // Back to idle, so that the next time the host is found rolling counts as a new start.
    status_ = 0;
    onMain([](InterAppEngineServices& s) { s.stopFromIAA(); });
    return;
  }
  double tempo = 0;
  if (record_->beatAndTempoProc &&
      record_->beatAndTempoProc(record_->hostUserData, nullptr, &tempo) == kHostCallbackNoError)
    onMain([tempo](InterAppEngineServices& s) { s.setBpm(static_cast<float>(tempo)); });
  // The position is cut to whole frames: 88200.7 becomes 88200.
  framesOffset_ = std::trunc(sample);
  const int64_t s = status_.load();
  // The start was already handed on. Tempo and offset have been refreshed above, but a second
  // playFromIAA() is not queued.
  if (s == 1 || s == 3) return;
  status_ = 1;
  onMain([](InterAppEngineServices& services) { services.playFromIAA(); });
}

// Leaves status_ alone, so a host start still waiting for alignment (1) survives the engine's own
// play hook; stop() clears both.
void IAAController::play() {
  framesOffset_ = 0;
}

void IAAController::stop() {
  framesOffset_ = 0;
  status_ = 0;
}

// --- interface ---

std::optional<std::string> IAAController::getHostImage() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!published_ || !endpoint_) return std::nullopt;
  std::string text, type;
  if (!endpoint_->hostIcon(&text, &type)) return std::string();
  return HostIconData::pngFromMetadata(text, type).value_or(std::string());
}

void IAAController::goToHost() {
  // Switching to the host needs its address; JACK keeps none for a client
  // (the failed read of the peer's address), so this stays where it is.
}

// --- endpoint callbacks ---

void IAAController::endpointProcessCycle() {
  // Null before publication and after endpointClosed(), when there is no transport to follow.
  const tarvo::HostTransport* transport = processTransport_.load(std::memory_order_acquire);
  tarvo::HostTransportPosition p;
  if (!transport || !transport->query(&p)) return;
  // Only a change wakes the listener: from the initial false, cycles reading true, true, false
  // wake it at the first and third. A jump in position while rolling does not.
  if (p.rolling == lastRolling_) return;
  lastRolling_ = p.rolling;
  listener_.wakeForTransport();
}

void IAAController::endpointConnectionsChanged() {
  listener_.wakeForConnection();
}

void IAAController::endpointServerShutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The disconnect is forced without querying the endpoint. endpoint_ stays set here, unlike in
  // endpointClosed().
  if (isConnected_.load()) connectionChangedLocked(false);
}

void IAAController::endpointClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (isConnected_.load()) connectionChangedLocked(false);
  // Covers a record left while already disconnected; after the disconnect above it finds nothing
  // to retire.
  setRecordLocked(nullptr);
  processTransport_.store(nullptr);
  endpoint_ = nullptr;
  published_ = false;
}
