// JACK back end: see JackAudioBackend.h.
#include "platform/audio/JackAudioBackend.h"

#include <jack/jack.h>
#include <jack/metadata.h>
#include <jack/transport.h>
#include <jack/uuid.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/HostClock.h"
#include "platform/audio/LibraryChatter.h"
#include "platform/audio/OutputRateConverter.h"
#include "platform/foundation/RunLoop.h"

namespace tarvo {

namespace {

std::atomic<bool> withdrawn{false};
std::atomic<int> lastFailure{-1};

}  // namespace

// libjack ends a client's threads by cancelling them asynchronously, wherever
// they are (jack_deactivate, jack_client_close). Our callbacks raise counts and
// flags that other threads wait on (rendering_, callbacksInside_), and a thread
// ended inside one left them raised for good: close() then spun forever. So
// each callback runs with cancellation off, and a cancel asked meanwhile takes
// the thread as the callback returns into libjack. pthread_setcancelstate is
// async-cancel-safe and makes no system call.
struct JackCallbacks {
  static int holdCancellation() {
    int state = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    return state;
  }
  static void releaseCancellation(int state) { pthread_setcancelstate(state, nullptr); }

  static int process(jack_nframes_t frames, void* self) {
    const int cancel = holdCancellation();
    const int result = static_cast<JackAudioBackend*>(self)->onProcess(frames);
    releaseCancellation(cancel);
    return result;
  }
  static void portConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* self) {
    const int cancel = holdCancellation();
    static_cast<JackAudioBackend*>(self)->onPortConnect(a, b, connect != 0);
    releaseCancellation(cancel);
  }
  static void shutdown(jack_status_t, const char*, void* self) {
    const int cancel = holdCancellation();
    static_cast<JackAudioBackend*>(self)->onServerShutdown();
    releaseCancellation(cancel);
  }
};

std::unique_ptr<JackAudioBackend> JackAudioBackend::tryConnect(std::function<void()> onLost) {
  if (withdrawn.load()) return nullptr;
  LibraryChatter::install();  // before libjack can say that no server runs
  std::unique_ptr<JackAudioBackend> backend(new JackAudioBackend(std::move(onLost)));
  int status = 0;
  if (!backend->connectClient(&status)) {
    lastFailure.store(status);
    return nullptr;
  }
  return backend;
}

int JackAudioBackend::lastConnectFailure() {
  return lastFailure.load();
}

void JackAudioBackend::resetForTests() {
  withdrawn.store(false);
  lastFailure.store(-1);
}

JackAudioBackend::JackAudioBackend(std::function<void()> onLost) : onLost_(std::move(onLost)) {}

JackAudioBackend::~JackAudioBackend() {
  close();
}

bool JackAudioBackend::connectClient(int* status) {
  jack_status_t st{};
  client_ = jack_client_open(kClientName, JackNoStartServer, &st);
  if (!client_) {
    *status = static_cast<int>(st);
    return false;
  }
  zombie_ = false;
  sampleRate_ = jack_get_sample_rate(client_);
  // Callbacks can only be set while the client is inactive.
  jack_set_process_callback(client_, &JackCallbacks::process, this);
  jack_set_port_connect_callback(client_, &JackCallbacks::portConnect, this);
  jack_on_info_shutdown(client_, &JackCallbacks::shutdown, this);
  for (int i = 0; i < 2; ++i) {
    const std::string port = "out_" + std::to_string(i + 1);
    ports_[i] = jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  }
  *status = 0;
  return ports_[0] && ports_[1];
}

bool JackAudioBackend::open(AudioController& controller, std::string* error) {
  if (activated_) return true;
  if (lost_.load()) {
    if (error) *error = "the JACK server is gone";
    return false;
  }
  if (!client_) {
    int status = 0;
    if (!connectClient(&status)) {
      if (error) *error = "no JACK server (status " + std::to_string(status) + ")";
      return false;
    }
  }
  controller_ = &controller;
  if (sampleRate_ != static_cast<uint32_t>(kEngineSampleRate)) {
    converter_ = std::make_unique<OutputRateConverter>(sampleRate_, &JackAudioBackend::renderEngine, this);
    if (!converter_->valid()) {
      if (error) *error = "no rate converter to " + std::to_string(sampleRate_) + " Hz";
      converter_.reset();
      return false;
    }
  }
  publishPrettyName();
  if (jack_activate(client_) != 0) {
    if (error) *error = "the JACK client could not be activated";
    return false;
  }
  activated_ = true;
  joinPlaybackPorts();
  return true;
}

void JackAudioBackend::publishPrettyName() {
  char* uuidText = jack_get_uuid_for_client_name(client_, jack_get_client_name(client_));
  if (!uuidText) return;
  jack_uuid_t uuid{};
  if (jack_uuid_parse(uuidText, &uuid) == 0)
    jack_set_property(client_, uuid, JACK_METADATA_PRETTY_NAME, kPrettyName, "text/plain");
  jack_free(uuidText);
}

void JackAudioBackend::joinPlaybackPorts() {
  const char** device =
      jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  if (!device) return;
  for (int i = 0; i < 2 && device[i]; ++i) jack_connect(client_, jack_port_name(ports_[i]), device[i]);
  jack_free(device);
}

void JackAudioBackend::close() {
  if (!client_) return;
  stop();
  if (activated_ && !zombie_.load()) jack_deactivate(client_);
  activated_ = false;
  // No process cycle runs now; the listener lets go of us before the client goes.
  if (InterAppEndpointListener* l = listener_.load()) l->endpointClosed();
  setListener(nullptr);
  // After the server went away libjack's own thread is still tearing the
  // client down, and closing it from here races with that (and crashes): a
  // client the server dropped is left as it is.
  if (!zombie_.load()) jack_client_close(client_);
  client_ = nullptr;
  ports_[0] = ports_[1] = nullptr;
  converter_.reset();
  controller_ = nullptr;
}

bool JackAudioBackend::start(std::string* error) {
  if (lost_.load()) {
    if (error) *error = "the JACK server is gone";
    return false;
  }
  if (!activated_) {
    if (error) *error = "the JACK client is not open";
    return false;
  }
  running_ = true;
  return true;
}

void JackAudioBackend::stop() {
  running_.store(false);
  // A cycle that saw running_ set finishes before stop() returns.
  while (rendering_.load()) std::this_thread::yield();
}

std::string JackAudioBackend::outputPortName(int index) const {
  if (!client_ || index < 0 || index > 1 || !ports_[index]) return {};
  return jack_port_name(ports_[index]);
}

// --- listener ---

void JackAudioBackend::setListener(InterAppEndpointListener* listener) {
  listener_.store(listener);
  // A callback that loaded the previous listener has counted itself first.
  while (callbacksInside_.load() != 0) std::this_thread::yield();
}

template <class Fn>
void JackAudioBackend::toListener(Fn fn) {
  callbacksInside_.fetch_add(1);
  if (InterAppEndpointListener* l = listener_.load()) fn(*l);
  callbacksInside_.fetch_sub(1);
}

// --- JACK's threads ---

int JackAudioBackend::onProcess(uint32_t frames) {
  toListener([](InterAppEndpointListener& l) { l.endpointProcessCycle(); });
  if (connectionUnsettled_.load(std::memory_order_relaxed))
    toListener([](InterAppEndpointListener& l) { l.endpointConnectionsChanged(); });
  auto* left = static_cast<float*>(jack_port_get_buffer(ports_[0], frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(ports_[1], frames));
  rendering_.store(true);
  if (!running_.load()) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
  } else if (converter_) {
    converterHostTime_ = HostClock::now();
    converter_->process(left, right, frames);
  } else {
    controller_->render(HostClock::now(), left, right, frames);
  }
  rendering_.store(false);
  return 0;
}

void JackAudioBackend::renderEngine(void* self, float* left, float* right, uint32_t frames) {
  auto* b = static_cast<JackAudioBackend*>(self);
  b->controller_->render(b->converterHostTime_, left, right, frames);
  b->converterHostTime_ += HostClock::framesToNanos(frames);
}

void JackAudioBackend::onPortConnect(uint32_t a, uint32_t b, bool connect) {
  // The notification comes before our view of the graph shows the change: the
  // server takes the new graph at the start of a cycle, and only once every
  // client finished the previous one (a late client holds it back for any
  // number of cycles). Every cycle reports the change again until a reading
  // of the graph shows it, so the listener reads the graph as it ends up.
  {
    std::lock_guard<std::mutex> lock(connectionChangeMutex_);
    lastConnectionChange_ = {a, b, connect, lastConnectionChange_.serial + 1};
  }
  connectionUnsettled_.store(true, std::memory_order_relaxed);
  toListener([](InterAppEndpointListener& l) { l.endpointConnectionsChanged(); });
}

void JackAudioBackend::onServerShutdown() {
  zombie_.store(true);
  running_.store(false);
  lost_.store(true);
  toListener([](InterAppEndpointListener& l) { l.endpointServerShutdown(); });
  postLost();
}

void JackAudioBackend::postLost() {
  if (onLost_) RunLoop::main().performOnMain(onLost_);
}

void JackAudioBackend::withdraw() {
  withdrawn.store(true);
  if (!lost_.exchange(true)) postLost();
}

// --- inter-app queries ---

bool JackAudioBackend::queryConnected(bool* connected) {
  if (!client_ || zombie_.load()) return false;
  uint64_t serial = 0;
  const bool settled = lastConnectionChangeShown(&serial);
  *connected = !firstHostPort().empty();
  if (settled) {
    // Unless another change came meanwhile, this reading follows them all.
    std::lock_guard<std::mutex> lock(connectionChangeMutex_);
    if (lastConnectionChange_.serial == serial) connectionUnsettled_.store(false, std::memory_order_relaxed);
  }
  return true;
}

bool JackAudioBackend::lastConnectionChangeShown(uint64_t* serial) {
  ConnectionChange change;
  {
    std::lock_guard<std::mutex> lock(connectionChangeMutex_);
    change = lastConnectionChange_;
  }
  *serial = change.serial;
  if (change.serial == 0) return true;
  // The graph changes as notified, in order: once it shows the last change it
  // shows every one before. A port that is gone took its connections along.
  jack_port_t* a = jack_port_by_id(client_, change.a);
  jack_port_t* b = jack_port_by_id(client_, change.b);
  if (!a || !b) return true;
  const bool joined = jack_port_connected_to(a, jack_port_name(b)) || jack_port_connected_to(b, jack_port_name(a));
  return joined == change.connect;
}

std::string JackAudioBackend::firstHostPort() {
  for (jack_port_t* port : ports_) {
    if (!port) continue;
    const char** peers = jack_port_get_all_connections(client_, port);
    if (!peers) continue;
    std::string host;
    for (int i = 0; peers[i] && host.empty(); ++i) {
      jack_port_t* peer = jack_port_by_name(client_, peers[i]);
      if (peer && !(jack_port_flags(peer) & JackPortIsPhysical)) host = peers[i];
    }
    jack_free(peers);
    if (!host.empty()) return host;
  }
  return {};
}

bool JackAudioBackend::hostIcon(std::string* text, std::string* type) {
  if (!client_ || zombie_.load()) return false;
  const std::string port = firstHostPort();
  const size_t colon = port.find(':');
  if (colon == std::string::npos) return false;
  char* uuidText = jack_get_uuid_for_client_name(client_, port.substr(0, colon).c_str());
  if (!uuidText) return false;
  jack_uuid_t uuid{};
  const bool parsed = jack_uuid_parse(uuidText, &uuid) == 0;
  jack_free(uuidText);
  if (!parsed) return false;
  for (const char* key : {JACK_METADATA_ICON_LARGE, JACK_METADATA_ICON_SMALL}) {
    char* value = nullptr;
    char* valueType = nullptr;
    if (jack_get_property(uuid, key, &value, &valueType) != 0 || !value) continue;
    *text = value;
    *type = valueType ? valueType : "";
    jack_free(value);
    if (valueType) jack_free(valueType);
    return true;
  }
  return false;
}

bool JackAudioBackend::Transport::query(HostTransportPosition* out) const {
  jack_client_t* client = owner_.client_;
  if (!client || owner_.zombie_.load(std::memory_order_relaxed)) return false;
  jack_position_t pos;
  const jack_transport_state_t state = jack_transport_query(client, &pos);
  out->rolling = state == JackTransportRolling;
  out->sampleTime = pos.frame_rate != 0 ? static_cast<double>(pos.frame) * kEngineSampleRate / pos.frame_rate
                                        : static_cast<double>(pos.frame);
  out->bbtValid = (pos.valid & JackPositionBBT) != 0;
  if (out->bbtValid) {
    out->bar = pos.bar;
    out->beat = pos.beat;
    out->tick = pos.tick;
    out->ticksPerBeat = pos.ticks_per_beat;
    out->beatsPerBar = pos.beats_per_bar;
    out->beatType = pos.beat_type;
    out->beatsPerMinute = pos.beats_per_minute;
  }
  return true;
}

}  // namespace tarvo
