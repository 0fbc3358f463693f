// The MIDI front end of the controller: a back-end client with virtual ports
// named "Tarvo", the lists of the system's other sources and destinations with
// the user's notes and clocks marks (kept by name in the stored settings), the
// clock receiver on the clock-marked source and the clock sender to the
// clock-marked destinations, MIDI input turned into learned bindings, mapped
// actions and the master volume, and the step notes sent to the note-marked
// destinations.
//
// Threads: input and hot-plug news arrive on the back end's thread and are
// handed to the main queue as byte packets with their host times; everything
// else runs on the main thread, except the output thread, which drains the
// step-note ring the render thread fills and pumps the clock sender.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audioengine/midi/MidiClockReceiver.h"
#include "audioengine/midi/MidiClockSender.h"
#include "audioengine/midi/MidiConnection.h"
#include "audioengine/midi/MidiEngineActions.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "platform/midi/MidiBackend.h"

class MidiController;

class MidiFrontEnd : public tarvo::MidiBackend::Listener {
 public:
  static constexpr const char* kClientName = "Tarvo";
  static constexpr double kSyncInterval = 0.05;
  static constexpr double kShutdownDelay = 30.0;
  // Drift between the received clock and our timeline that re-anchors it.
  static constexpr double kResyncBeats = 0.01;

  struct Options {
    // Null: the engine's singletons.
    MidiEngineActions* actions = nullptr;
    // Without it the owner drains the step notes with pumpOutput() (tests).
    bool startOutputThread = true;
  };

  MidiFrontEnd(MidiController& controller, std::unique_ptr<tarvo::MidiBackend> backend, Options options);
  MidiFrontEnd(MidiController& controller, std::unique_ptr<tarvo::MidiBackend> backend)
      : MidiFrontEnd(controller, std::move(backend), Options()) {}
  ~MidiFrontEnd() override;

  void setUp();

  // Closes the sequencer client, opens it again and scans both lists anew
  // (the marks stay in the settings). A client that no longer opens leaves
  // both lists empty.
  void reset();

  // Endpoint scans (main thread).
  void updateSources();
  void updateDestinations();
  const std::vector<MidiConnection>& sources() const { return sources_; }
  const std::vector<MidiConnection>& destinations() const { return destinations_; }
  size_t getSourcesCount() const { return sources_.size(); }
  size_t getDestinationCount() const { return destinations_.size(); }
  // The display name without accents; "unknown connection" for an index outside the list.
  std::string getSourceDisplayName(int64_t index) const;
  std::string getDestinationDisplayName(int64_t index) const;
  bool hasNetworkDestination() const;
  void updateView();

  // Marks: stored in the connection and the settings, flags recomputed, "UPDATE_MIDI_VIEW".
  void setMidiSourceWithNotes(uint32_t endpoint, bool on);
  void setMidiSourceWithClocks(uint32_t endpoint, bool on);
  void setMidiDestinationWithNotes(uint32_t endpoint, bool on);
  void setMidiDestinationWithClocks(uint32_t endpoint, bool on);
  // The source whose packets the clock receiver follows (0 = none).
  uint32_t clockSource() const { return clockSource_; }
  std::vector<uint32_t> clockDestinations() const { return sender_.destinations(); }

  // Input (main thread): one packet of a source with its host time.
  void receivedFromSource(uint32_t source, const uint8_t* bytes, size_t size, uint64_t hostTime);
  // One message from a host: note-ons play their mapping.
  void sendMusicDeviceMIDIEvent(uint8_t status, uint8_t data1, uint8_t data2);

  // Output.
  void playNotesFromPads(int track);
  // The output thread's work, once: step notes drained and sent, clocks pumped.
  void pumpOutput(uint64_t now);
  void sendTrackNote(int track, uint64_t hostTime, float bpm);

  // The controller's transport.
  void followSequencerTempo();
  uint64_t startClockSender();
  void stopClockSender();
  void stopSyncTimer();
  void flushOutput();

  // Received clock.
  void receiverStarted();
  void receiverStopped();
  void receiverChangedTempo();
  void receiverStartedOrStoppedTempoSync();
  void updateSyncTimer();
  // The sync timer's work at a given host time.
  void updateSyncTimerAt(uint64_t now);
  double timelinePositionForTime(uint64_t hostTime) const;
  void setTimelinePosition(double beats, uint64_t hostTime);
  void midiWentActive();
  void midiWentInactive();
  void shutdown();
  bool syncTimerRunning() const { return syncTimer_ != 0; }
  bool shutdownTimerRunning() const { return shutdownTimer_ != 0; }

  MidiClockReceiver& receiver() { return receiver_; }
  MidiClockSender& sender() { return sender_; }
  tarvo::MidiBackend& backend() { return *backend_; }

  // MidiBackend::Listener (back end's thread).
  void endpointsChanged() override;
  void received(uint32_t source, uint64_t hostTime, const uint8_t* bytes, size_t size) override;

 private:
  MidiConnection* findSource(uint32_t endpoint);
  MidiConnection* findDestination(uint32_t endpoint);
  void updateReceiveFlags();
  void updateSendFlags();
  void selectClockSource(const MidiConnection& c);
  void updateClockDestinations();
  void handleMessage(const MidiConnection& source, uint8_t status, uint8_t data1, uint8_t data2);
  void sendToNoteDestinations(const uint8_t* bytes, size_t size, uint64_t hostTime);
  void postView();
  void outputLoop();
  uint64_t beatsToTicks(double beats) const;

  MidiController& controller_;
  std::unique_ptr<tarvo::MidiBackend> backend_;
  MidiEngineActions defaultActions_;
  MidiEngineActions* actions_;
  bool startOutputThread_;
  bool clientOpen_ = false;
  bool receivedClockPosted_ = false;
  bool receivedNotePosted_ = false;

  std::vector<MidiConnection> sources_, destinations_;
  MidiClockReceiver receiver_;
  uint32_t clockSource_ = 0;
  MidiClockSender sender_;
  // The note-marked destinations, read by the output thread.
  mutable std::mutex noteDestinationsMutex_;
  std::vector<uint32_t> noteDestinations_;

  tarvo::RunLoop::TimerId syncTimer_ = 0;
  tarvo::RunLoop::TimerId shutdownTimer_ = 0;
  std::vector<tarvo::ObserverToken> observers_;
  // Cleared when the front end goes: tasks still queued to main find it gone.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

  std::atomic<bool> outputStopping_{false};
  std::thread output_;
};
