// Back end on a JACK server: the engine renders on JACK's process thread into
// two output ports, which activation joins to the first two physical playback
// ports (the sound device). We never start a server: tryConnect() answers null
// when none runs, and the caller uses another back end. At a server rate other
// than 44,100 Hz the output goes through a rate converter made at open.
//
// It is also the inter-app endpoint: other JACK clients (hosts) that connect to
// our outputs, their transport and their icon. Its callbacks are set before
// activation and forwarded to the listener the inter-app controller registers.
// When the server goes away (or the endpoint is withdrawn) the back end is
// lost: `onLost` runs on the main thread, and whoever owns it makes another.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/InterAppEndpoint.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace tarvo {

class OutputRateConverter;

class JackAudioBackend : public AudioBackend, public InterAppEndpoint {
 public:
  static constexpr const char* kClientName = "Tarvo";
  static constexpr const char* kPrettyName = "Quillmark : Tarvo";

  // A back end on the server that answers now, or null: no server, or the
  // endpoint was withdrawn earlier in this process. `onLost` is queued for the
  // main thread when the server goes away or the endpoint is withdrawn.
  static std::unique_ptr<JackAudioBackend> tryConnect(std::function<void()> onLost = {});
  // JACK's status bits of the last attempt that found no server; -1 when none failed.
  static int lastConnectFailure();
  // Forgets a withdrawal and the last failure.
  static void resetForTests();

  ~JackAudioBackend() override;
  JackAudioBackend(const JackAudioBackend&) = delete;
  JackAudioBackend& operator=(const JackAudioBackend&) = delete;

  // AudioBackend
  const char* name() const override { return "jack"; }
  bool open(AudioController& controller, std::string* error) override;
  void close() override;
  bool isOpen() const override { return activated_; }
  bool start(std::string* error) override;
  void stop() override;
  bool isRunning() const override { return running_.load(); }

  // InterAppEndpoint
  void setListener(InterAppEndpointListener* listener) override;
  bool queryConnected(bool* connected) override;
  const HostTransport& hostTransport() const override { return transport_; }
  bool hostIcon(std::string* text, std::string* type) override;
  void withdraw() override;

  // The server went away or the endpoint was withdrawn.
  bool isLost() const override { return lost_.load(); }
  // Server rate; 0 while no client is open.
  uint32_t serverSampleRate() const { return sampleRate_; }
  // Full name of output 0 or 1 ("Tarvo:out_1"), empty while no client is open.
  std::string outputPortName(int index) const;

 private:
  class Transport : public HostTransport {
   public:
    explicit Transport(const JackAudioBackend& owner) : owner_(owner) {}
    bool query(HostTransportPosition* out) const override;

   private:
    const JackAudioBackend& owner_;
  };

  explicit JackAudioBackend(std::function<void()> onLost);
  bool connectClient(int* status);
  void joinPlaybackPorts();
  void publishPrettyName();
  void postLost();
  // Calls `fn` on the listener, if any, counting the call for setListener().
  template <class Fn>
  void toListener(Fn fn);
  // First connected port that is not the sound device's ("client:port"), or empty.
  std::string firstHostPort();
  // Whether our view of the graph shows the last connection change notified,
  // read before the graph is; true when none is waiting.
  bool lastConnectionChangeShown(uint64_t* serial);

  // JACK's callbacks (JackCallbacks in the source file forwards to these).
  friend struct JackCallbacks;
  int onProcess(uint32_t frames);
  void onPortConnect(uint32_t a, uint32_t b, bool connect);
  void onServerShutdown();
  static void renderEngine(void* self, float* left, float* right, uint32_t frames);

  std::function<void()> onLost_;
  jack_client_t* client_ = nullptr;
  jack_port_t* ports_[2] = {nullptr, nullptr};
  uint32_t sampleRate_ = 0;
  bool activated_ = false;
  AudioController* controller_ = nullptr;
  std::unique_ptr<OutputRateConverter> converter_;
  uint64_t converterHostTime_ = 0;  // render thread
  Transport transport_{*this};
  std::atomic<bool> running_{false};
  std::atomic<bool> rendering_{false};
  std::atomic<bool> zombie_{false};
  std::atomic<bool> lost_{false};
  std::atomic<InterAppEndpointListener*> listener_{nullptr};
  std::atomic<int> callbacksInside_{0};
  // A connection change was notified that no reading of the graph has shown
  // yet: every process cycle reports the change again (see onPortConnect).
  std::atomic<bool> connectionUnsettled_{false};
  // The last change notified (JACK's notification thread) and its number.
  std::mutex connectionChangeMutex_;
  struct ConnectionChange {
    uint32_t a = 0, b = 0;
    bool connect = false;
    uint64_t serial = 0;
  } lastConnectionChange_;
};

}  // namespace tarvo
