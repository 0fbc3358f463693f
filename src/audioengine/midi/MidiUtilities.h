// Texts about MIDI endpoints: names, identifiers, channels and the
// description of an endpoint's device, turned into short lists and joined
// forms. Pure functions of what the back end lists (MidiEndpoint).
//
// On the ALSA sequencer a driver's client (a card, the kernel's MIDI Through)
// stands for the device an endpoint belongs to; an application's port, ours
// included, is a virtual endpoint with no device. No device carries a network
// session description, so a device is described by its name alone; the
// parser of such descriptions takes them as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/MidiBackend.h"

class MidiUtilities {
 public:
  static constexpr const char* kUnknownName = "unknown name";
  static constexpr const char* kUnknown = "unknown";

  static std::string getEndPointName(const tarvo::MidiEndpoint& e);
  // "client:port", or "unknown name" when either part is missing.
  static std::string getEndPointDisplayName(const tarvo::MidiEndpoint& e);
  // The sequencer names a port by its client and port numbers, which no other
  // port holds while it lives: (client << 8) | port, never 0 for a listed
  // port (client 0 is the system's own).
  static uint32_t getEndPointUniqueID(const tarvo::MidiEndpoint& e) { return e.reference; }
  // The count of MIDI channels the port handles as a destination (receive)
  // or as a source (transmit), in decimals; "unknown" when it does not go
  // that way or does not say.
  static std::string getEndPointMaxReceiveChannels(const tarvo::MidiEndpoint& e);
  static std::string getEndPointMaxTransmitChannels(const tarvo::MidiEndpoint& e);

  // The description list of the endpoint's device: [device name]; empty for
  // a virtual endpoint, which has no device.
  static std::vector<std::string> parseRTPInfoFromEntity(const tarvo::MidiEndpoint& e);
  // [entity name, host, address, port] from an entity's name and its network
  // session description; [entity name] without a description or without a
  // host name followed by ";". Fields run short at the end of the text rather
  // than past it; a description without "port =" gives an empty port.
  static std::vector<std::string> parseRTPInfoFromEntity(
      const std::string& entityName, const std::optional<std::string>& sessionDescription);
  // The device's description list; for a virtual endpoint ["ID <uniqueID>"].
  static std::vector<std::string> parseRTPInfo(const tarvo::MidiEndpoint& e);
  // Four elements joined by ":", one element as it stands, otherwise nothing.
  static std::optional<std::string> getDeviceIDAsString(const std::vector<std::string>& info);
  static std::optional<std::string> getDeviceIDAsString(const tarvo::MidiEndpoint& e);
  // "WiFI: name:host:address Host:port" for four elements, "WiFI: name" for
  // one, otherwise nothing (a virtual endpoint's empty device list).
  static std::optional<std::string> getDeviceIDAsStringFromEntity(const std::vector<std::string>& info);
  static std::optional<std::string> getDeviceIDAsStringFromEntity(const tarvo::MidiEndpoint& e);
  // A device's endpoint: the four elements of its description list, or one
  // empty text when the list is shorter; a virtual endpoint: "Virtual Midi
  // Connection", its ID text and "Virtual ID <uniqueID>".
  static std::vector<std::string> getInfoFromMIDIEndpointRef(const tarvo::MidiEndpoint& e);

  // How far ahead of its time the port wants events, in microseconds. The
  // sequencer schedules events on queues and a port keeps no advance of its
  // own, so this is always 0.
  static uint64_t getEndPointAdvanceScheduleTime(const tarvo::MidiEndpoint& e);
  // The channels the port receives on, as the decimal text of a bit mask
  // (bit 0 channel 1): a destination takes the first of the channels it
  // says it handles, so 16 channels give "65535"; "unknown" for a port that
  // is no destination or does not say.
  static std::string getEndPointReceiveChannels(const tarvo::MidiEndpoint& e);
};
