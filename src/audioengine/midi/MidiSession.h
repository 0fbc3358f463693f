// The stored MIDI settings: channel, the on, omni, thru and velocity switches,
// the identifiers kept for the virtual ports, and one entry per source and
// destination seen ({"endpoint", "name", "notes", "clocks"}). Kept in the user
// defaults as a keyed archive (class "MidiSession", every value an object)
// under "MidiSessionKey", written by MidiAutoSave. Main thread only.
//
// An entry matches a connection when the low 32 bits of its "endpoint" equal
// the connection's reference or, failing that, its "name" equals the
// connection's name; the first matching entry of a list wins. References
// change between runs, so names find endpoints again after a restart.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audioengine/midi/MidiAutoSave.h"
#include "audioengine/midi/MidiConnection.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"

class MidiSession : public tarvo::Archivable {
 public:
  static constexpr const char* kClassName = "MidiSession";
  static constexpr int64_t kDefaultVirtualInputID = 7813781309;
  static constexpr int64_t kDefaultVirtualOutputID = 7813781310;

  MidiSession();
  static void registerArchiveClass();
  // The record under "MidiSessionKey", or a new one with the defaults when
  // there is none or it cannot be read (logged).
  static std::shared_ptr<MidiSession> loadSaved();

  // Archivable
  std::string className() const override { return kClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  // Archives the record into the user defaults under "MidiSessionKey".
  void saveSession();
  // Marks the record as changed; the next eligible tick writes it.
  void doAutoSave() { autoSave_.markChanged(); }
  bool doSave() const { return autoSave_.pending(); }
  MidiAutoSave& autoSave() { return autoSave_; }

  // Endpoint entries.
  void addConnection(const MidiConnection& c);
  const tarvo::Value* getConnectionState(const MidiConnection& c, const tarvo::Value::ArrayType& list) const;
  bool getConnectionState(const MidiConnection& c, const std::string& key,
                          const tarvo::Value::ArrayType& list) const;
  bool getMidiConnectionNotes(const MidiConnection& c) const;
  bool getMidiConnectionClocks(const MidiConnection& c) const;
  void setMidiSourceWithNotes(const MidiConnection& c, bool on);
  void setMidiSourceWithClocks(const MidiConnection& c, bool on);
  void setMidiDestinationWithNotes(const MidiConnection& c, bool on);
  void setMidiDestinationWithClocks(const MidiConnection& c, bool on);
  void setConnection(const MidiConnection& c, bool on, const std::string& key, tarvo::Value::ArrayType& list);

  // Writes the channel, the switches, the virtual port identifiers and the
  // names of the saved sources and destinations to the developers' trace
  // (TARVO_VERBOSE), between two rule lines.
  void print() const;

  const tarvo::Value::ArrayType& savedSources() const { return savedSources_; }
  const tarvo::Value::ArrayType& savedDestinations() const { return savedDestinations_; }
  int32_t channel() const { return channel_; }
  void setChannel(int32_t c) { channel_ = c; }
  bool isRunning() const { return isRunning_; }
  void setIsRunning(bool on) { isRunning_ = on; }
  bool hasOmniOn() const { return hasOmniOn_; }
  void setHasOmniOn(bool on) { hasOmniOn_ = on; }
  bool hasThruOn() const { return hasThruOn_; }
  void setHasThruOn(bool on) { hasThruOn_ = on; }
  bool hasVelocityOn() const { return hasVelocityOn_; }
  void setHasVelocityOn(bool on) { hasVelocityOn_ = on; }
  int64_t virtualInputID() const { return virtualInputID_; }
  int64_t virtualOutputID() const { return virtualOutputID_; }

 private:
  tarvo::Value::ArrayType savedSources_, savedDestinations_;
  std::atomic<int32_t> channel_{0};  // the output thread reads it
  bool isRunning_ = false;
  bool hasOmniOn_ = false;
  bool hasThruOn_ = true;
  bool hasVelocityOn_ = true;
  int64_t virtualInputID_ = kDefaultVirtualInputID;
  int64_t virtualOutputID_ = kDefaultVirtualOutputID;
  MidiAutoSave autoSave_;
};
