// What the inter-app audio controller needs of a back end that other programs
// connect to (the JACK client): whether a host takes our output, the host's
// transport, the host's icon, and callbacks for the changes. The listener's
// calls come on threads the back end chooses (each method says which).
#pragma once

#include <cstdint>
#include <string>

namespace tarvo {

// The host's transport at one moment. Positions are in frames at the engine
// rate (44,100 Hz), whatever rate the host runs at.
struct HostTransportPosition {
  bool rolling = false;
  double sampleTime = 0;
  // Bar, beat and tempo are known (the host keeps musical time).
  bool bbtValid = false;
  int32_t bar = 1, beat = 1, tick = 0;
  double ticksPerBeat = 1920, beatsPerBar = 4, beatType = 4, beatsPerMinute = 120;
};

// Render-thread safe: query() neither blocks nor allocates.
class HostTransport {
 public:
  virtual ~HostTransport() = default;
  // False when the transport cannot be read now.
  virtual bool query(HostTransportPosition* out) const = 0;
};

class InterAppEndpointListener {
 public:
  virtual ~InterAppEndpointListener() = default;
  // Render thread, once per buffer before it renders: must not block or allocate.
  virtual void endpointProcessCycle() = 0;
  // A connection to or from one of our ports changed (the server's thread).
  virtual void endpointConnectionsChanged() = 0;
  // The server went away (the server's thread); the endpoint answers nothing any more.
  virtual void endpointServerShutdown() = 0;
  // Main thread, just before the endpoint closes: stop using it.
  virtual void endpointClosed() = 0;
};

class InterAppEndpoint {
 public:
  virtual ~InterAppEndpoint() = default;
  // Main thread. Returns once no callback can still be running into the
  // previous listener.
  virtual void setListener(InterAppEndpointListener* listener) = 0;
  // Not on the render thread. False when the query failed; otherwise
  // *connected tells whether a host (anything but the sound device) takes our output.
  virtual bool queryConnected(bool* connected) = 0;
  virtual const HostTransport& hostTransport() const = 0;
  // Not on the render thread. The connected host's icon as its metadata gives
  // it (text and MIME type); false when there is none.
  virtual bool hostIcon(std::string* text, std::string* type) = 0;
  // Gives up the endpoint for the rest of the process: it closes and the
  // audio system resets onto another back end. Any thread.
  virtual void withdraw() = 0;
};

}  // namespace tarvo
