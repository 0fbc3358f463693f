// The MIDI endpoint seam: one client of the system's MIDI service with a
// virtual source and a virtual destination of its own, the lists of the
// system's sources and destinations, input from the sources it connects to,
// output at a host time, and dropping of pending output. The ALSA sequencer
// implements it (AlsaMidiBackend); tests use a fake.
//
// Threads: open, close, the lists and connections are called on the main
// thread; send and dropOutput on the main thread or on one MIDI output
// thread. The listener is called on the back end's own input thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

struct MidiEndpoint {
  uint32_t reference = 0;  // (client << 8) | port
  std::string name;        // the port's name
  std::string clientName;  // the name of the client that owns the port
  // What the service says of the port beyond its names.
  bool readable = false;    // others may take its output: a source
  bool writable = false;    // others may send to it: a destination
  int midiChannels = 0;     // the MIDI channels it handles; 0 when it does not say
  bool driverPort = false;  // a driver's port (a card, the kernel's MIDI Through), not an application's
};

class MidiBackend {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // An endpoint came or went.
    virtual void endpointsChanged() = 0;
    // Bytes from a connected source (whole messages), with the host time
    // (CLOCK_MONOTONIC nanoseconds) at which they arrived.
    virtual void received(uint32_t source, uint64_t hostTime, const uint8_t* bytes, size_t size) = 0;
  };

  virtual ~MidiBackend() = default;

  // Opens the client named `name` with a virtual source and destination of
  // the same name. False (nothing open) when the service does not answer.
  virtual bool open(const std::string& name, Listener* listener) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;

  // The system's endpoints, the client's own virtual ones included.
  virtual std::vector<MidiEndpoint> sources() const = 0;
  virtual std::vector<MidiEndpoint> destinations() const = 0;

  // Input from a source reaches the listener while connected.
  virtual bool connectSource(uint32_t reference) = 0;
  virtual void disconnectSource(uint32_t reference) = 0;

  // One message to a destination at a host time (0 or a time passed: now).
  virtual bool send(uint32_t destination, const uint8_t* bytes, size_t size, uint64_t hostTime) = 0;
  // Every event waiting to go out is dropped.
  virtual void dropOutput() = 0;
};

}  // namespace tarvo
