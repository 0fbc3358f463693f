// A MIDI back end in memory: endpoints the test adds and removes (announced to
// the listener as hot-plug news), the sources the client connected to, every
// message sent with its destination and host time, and the drops of output.
// The test plays the back end's input thread by calling deliver().
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/MidiBackend.h"

namespace miditest {

class FakeMidiBackend : public tarvo::MidiBackend {
 public:
  struct Sent {
    uint32_t destination;
    std::vector<uint8_t> bytes;
    uint64_t hostTime;
  };

  bool answers = true;  // false: the service is missing
  std::vector<tarvo::MidiEndpoint> sourceList, destinationList;
  std::vector<uint32_t> connected;
  int drops = 0;
  int opens = 0, closes = 0;

  bool open(const std::string& name, Listener* listener) override {
    if (!answers) return false;
    listener_ = listener;
    open_ = true;
    ++opens;
    // The client's own virtual ports are listed like any other, described as
    // the sequencer describes an application's ports.
    sourceList.push_back({0x8000, name, name, true, false, 16, false});
    destinationList.push_back({0x8001, name, name, false, true, 16, false});
    return true;
  }
  // Closing takes the client's own ports away, as the sequencer does.
  void close() override {
    open_ = false;
    ++closes;
    std::erase_if(sourceList, [](const tarvo::MidiEndpoint& e) { return e.reference == 0x8000; });
    std::erase_if(destinationList, [](const tarvo::MidiEndpoint& e) { return e.reference == 0x8001; });
  }
  bool isOpen() const override { return open_; }
  std::vector<tarvo::MidiEndpoint> sources() const override { return sourceList; }
  std::vector<tarvo::MidiEndpoint> destinations() const override { return destinationList; }
  bool connectSource(uint32_t reference) override {
    if (std::find(connected.begin(), connected.end(), reference) == connected.end())
      connected.push_back(reference);
    return true;
  }
  void disconnectSource(uint32_t reference) override { std::erase(connected, reference); }
  bool send(uint32_t destination, const uint8_t* bytes, size_t size, uint64_t hostTime) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.push_back({destination, std::vector<uint8_t>(bytes, bytes + size), hostTime});
    return true;
  }
  void dropOutput() override { ++drops; }

  std::vector<Sent> sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  void clearSent() {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }

  // Hot-plug: the list changes and the listener hears of it.
  void plug(bool source, tarvo::MidiEndpoint e) {
    (source ? sourceList : destinationList).push_back(std::move(e));
    if (listener_) listener_->endpointsChanged();
  }
  void unplug(uint32_t reference) {
    std::erase_if(sourceList, [&](auto& e) { return e.reference == reference; });
    std::erase_if(destinationList, [&](auto& e) { return e.reference == reference; });
    if (listener_) listener_->endpointsChanged();
  }
  // Bytes from a source, as the input thread would hand them over.
  void deliver(uint32_t source, std::vector<uint8_t> bytes, uint64_t hostTime) {
    if (listener_) listener_->received(source, hostTime, bytes.data(), bytes.size());
  }

 private:
  Listener* listener_ = nullptr;
  bool open_ = false;
  mutable std::mutex mutex_;
  std::vector<Sent> sent_;
};

}  // namespace miditest
