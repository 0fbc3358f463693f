// Texts about MIDI endpoints: names, identifiers and the network-session
// description of an endpoint's entity turned into short lists and joined
// forms. Pure functions: the endpoint's properties come in as arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/MidiBackend.h"

class MidiUtilities {
 public:
  static constexpr const char* kUnknownName = "unknown name";

  static std::string getEndPointName(const tarvo::MidiEndpoint& e);
  // "client:port", or "unknown name" when either part is missing.
  static std::string getEndPointDisplayName(const tarvo::MidiEndpoint& e);
  // The sequencer names a port by its client and port numbers, which no other
  // port holds while it lives: (client << 8) | port, never 0 for a listed
  // port (client 0 is the system's own).
  static uint32_t getEndPointUniqueID(const tarvo::MidiEndpoint& e) { return e.reference; }

  // [entity name, host, address, port] from the entity's name and its network
  // session description; [entity name] without a description or without a
  // host name followed by ";". Fields run short at the end of the text rather
  // than past it; a description without "port =" gives an empty port.
  static std::vector<std::string> parseRTPInfo(const std::string& entityName,
                                               const std::optional<std::string>& sessionDescription);
  // A virtual endpoint's list: ["ID <uniqueID>"].
  static std::vector<std::string> virtualEndpointInfo(uint32_t uniqueID);
  // Four elements joined by ":", one element as it stands, otherwise nothing.
  static std::optional<std::string> getDeviceIDAsString(const std::vector<std::string>& info);
  // "WiFI: name:host:address Host:port" for four elements, "WiFI: name" for one.
  static std::optional<std::string> getDeviceIDAsStringFromEntity(const std::vector<std::string>& info);
  // A virtual endpoint: "Virtual Midi Connection", its ID text and "Virtual ID <uniqueID>".
  static std::vector<std::string> getInfoForVirtualEndpoint(uint32_t uniqueID);
};
