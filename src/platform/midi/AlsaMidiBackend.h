// The MIDI back end over the ALSA sequencer: a duplex client with a virtual
// source and destination port of the client's name, an input thread that
// polls the client for events (input from the connected sources, and the
// system announcements of ports coming and going), and output through a
// queue of the client so that a message leaves at its host time.
//
// Port references are (client << 8) | port. The host clock is CLOCK_MONOTONIC
// nanoseconds; the queue's real time is kept against it from the moment the
// queue starts. Calls other than the input thread's own are serialised by a
// mutex (never the render thread's: the step notes go through their own ring).
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiEventCodec.h"

namespace tarvo {

class AlsaMidiBackend : public MidiBackend {
 public:
  // Whether this machine has a sequencer device at all.
  static bool sequencerDeviceExists();
  // The endpoint of a port as the sequencer describes it and its client.
  static MidiEndpoint describePort(const snd_seq_port_info_t* port, const std::string& clientName,
                                   snd_seq_client_type_t clientType);

  AlsaMidiBackend() = default;
  ~AlsaMidiBackend() override;

  bool open(const std::string& name, Listener* listener) override;
  void close() override;
  bool isOpen() const override { return seq_ != nullptr; }
  std::vector<MidiEndpoint> sources() const override { return endpoints(true); }
  std::vector<MidiEndpoint> destinations() const override { return endpoints(false); }
  bool connectSource(uint32_t reference) override;
  void disconnectSource(uint32_t reference) override;
  bool send(uint32_t destination, const uint8_t* bytes, size_t size, uint64_t hostTime) override;
  void dropOutput() override;

  int clientId() const { return client_; }

 private:
  std::vector<MidiEndpoint> endpoints(bool readable) const;
  void inputLoop();
  void handle(const snd_seq_event_t& event);

  snd_seq_t* seq_ = nullptr;
  Listener* listener_ = nullptr;
  int client_ = -1;
  int sourcePort_ = -1;       // our virtual source; output leaves from it
  int destinationPort_ = -1;  // our virtual destination; input arrives on it
  int queue_ = -1;
  uint64_t queueZero_ = 0;  // host time at which the queue's real time was 0
  mutable std::mutex mutex_;
  MidiEventCodec outputCodec_;  // under mutex_
  MidiEventCodec inputCodec_;   // input thread only
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread input_;
};

}  // namespace tarvo
