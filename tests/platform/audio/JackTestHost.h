// A host program for the JACK tests: a client with two inputs that keeps the
// peak of what reaches them, an icon in its metadata, and the transport's
// timebase master at a tempo it sets (bar, beat and tick from the frame).
#pragma once

#include <jack/jack.h>
#include <jack/metadata.h>
#include <jack/transport.h>
#include <jack/uuid.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

class JackTestHost {
 public:
  explicit JackTestHost(const char* name = "TestHost") {
    jack_status_t status{};
    client_ = jack_client_open(name, JackNoStartServer, &status);
    if (!client_) return;
    in_[0] = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    in_[1] = jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackTestHost::process, this);
    jack_set_timebase_callback(client_, 0, &JackTestHost::timebase, this);
    jack_activate(client_);
  }
  ~JackTestHost() { close(); }
  void close() {
    if (!client_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
  }

  bool ok() const { return client_ != nullptr; }
  jack_client_t* client() const { return client_; }
  std::string name() const { return jack_get_client_name(client_); }

  // Our outputs into the host's inputs.
  bool connectFrom(const std::string& out1, const std::string& out2) {
    return jack_connect(client_, out1.c_str(), (name() + ":in_1").c_str()) == 0 &&
           jack_connect(client_, out2.c_str(), (name() + ":in_2").c_str()) == 0;
  }
  bool disconnectFrom(const std::string& out1, const std::string& out2) {
    return jack_disconnect(client_, out1.c_str(), (name() + ":in_1").c_str()) == 0 &&
           jack_disconnect(client_, out2.c_str(), (name() + ":in_2").c_str()) == 0;
  }
  // Stores `base64` as its large icon (type "image/png;base64").
  bool setIcon(const std::string& base64) {
    char* text = jack_get_uuid_for_client_name(client_, jack_get_client_name(client_));
    if (!text) return false;
    jack_uuid_t uuid{};
    const bool parsed = jack_uuid_parse(text, &uuid) == 0;
    jack_free(text);
    return parsed && jack_set_property(client_, uuid, JACK_METADATA_ICON_LARGE, base64.c_str(),
                                       "image/png;base64") == 0;
  }

  void setTempo(double bpm) { bpm_.store(bpm); }
  void start() { jack_transport_start(client_); }
  void stop() { jack_transport_stop(client_); }
  void locate(jack_nframes_t frame) { jack_transport_locate(client_, frame); }
  bool rolling() const { return jack_transport_query(client_, nullptr) == JackTransportRolling; }

  float peak() const { return peak_.load(); }
  void resetPeak() { peak_.store(0); }

  // Holds the host's process cycle from its next one until let go, as a host
  // late in its cycle does: the server takes no new graph meanwhile.
  void hold() { holding_.store(true); }
  void letGo() { holding_.store(false); }
  bool held() const { return held_.load(); }

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto* h = static_cast<JackTestHost*>(self);
    while (h->holding_.load()) {
      h->held_.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    h->held_.store(false);
    float peak = h->peak_.load(std::memory_order_relaxed);
    for (jack_port_t* p : h->in_) {
      const float* in = static_cast<const float*>(jack_port_get_buffer(p, frames));
      for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(in[i]));
    }
    h->peak_.store(peak, std::memory_order_relaxed);
    return 0;
  }
  static void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* self) {
    auto* h = static_cast<JackTestHost*>(self);
    const double bpm = h->bpm_.load(std::memory_order_relaxed);
    const double beats = pos->frame_rate ? pos->frame / (pos->frame_rate * 60.0 / bpm) : 0;
    pos->valid = static_cast<jack_position_bits_t>(pos->valid | JackPositionBBT);
    pos->beats_per_bar = 4;
    pos->beat_type = 4;
    pos->ticks_per_beat = 1920;
    pos->beats_per_minute = bpm;
    pos->bar = static_cast<int32_t>(beats / 4) + 1;
    pos->beat = static_cast<int32_t>(std::fmod(beats, 4.0)) + 1;
    pos->tick = static_cast<int32_t>((beats - std::floor(beats)) * 1920);
    pos->bar_start_tick = 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* in_[2] = {nullptr, nullptr};
  std::atomic<double> bpm_{120};
  std::atomic<float> peak_{0};
  std::atomic<bool> holding_{false}, held_{false};
};
