// MIDI endpoint texts: see MidiUtilities.h.
#include "audioengine/midi/MidiUtilities.h"

#include <algorithm>

namespace {

// Up to `count` characters of `s` from `from`, clamped to the text.
std::string clampedField(const std::string& s, size_t from, size_t count) {
  // substr throws when the start lies past the end, so that case is caught here; a count that is
  // too large is cut to the text by substr itself.
  if (from >= s.size()) return "";
  return s.substr(from, count);
}

// A count is given only for a direction the endpoint supports; zero or negative counts also read
// as unknown.
std::string channelCount(bool goesThatWay, int channels) {
  return goesThatWay && channels > 0 ? std::to_string(channels) : MidiUtilities::kUnknown;
}

}  // namespace

std::string MidiUtilities::getEndPointName(const tarvo::MidiEndpoint& e) {
  return e.name.empty() ? kUnknownName : e.name;
}

// Both parts are required: with either one empty the unknown name is returned, not half a pair.
std::string MidiUtilities::getEndPointDisplayName(const tarvo::MidiEndpoint& e) {
  if (e.clientName.empty() || e.name.empty()) return kUnknownName;
  return e.clientName + ":" + e.name;
}

std::string MidiUtilities::getEndPointMaxReceiveChannels(const tarvo::MidiEndpoint& e) {
  // The direction is seen from the endpoint: it receives what is written to it, and transmits what
  // is read from it.
  return channelCount(e.writable, e.midiChannels);
}

std::string MidiUtilities::getEndPointMaxTransmitChannels(const tarvo::MidiEndpoint& e) {
  return channelCount(e.readable, e.midiChannels);
}

uint64_t MidiUtilities::getEndPointAdvanceScheduleTime(const tarvo::MidiEndpoint&) { return 0; }

std::string MidiUtilities::getEndPointReceiveChannels(const tarvo::MidiEndpoint& e) {
  if (!e.writable || e.midiChannels <= 0) return kUnknown;
  // Builds a mask with one bit per channel from the lowest up, returned as decimal text: 4
  // channels give 15 and 16 give 65535. The cap keeps the mask within MIDI's 16 channels and the
  // shift within the width of the integer.
  const int channels = std::min(e.midiChannels, 16);
  return std::to_string((1u << channels) - 1);
}

std::vector<std::string> MidiUtilities::parseRTPInfoFromEntity(const tarvo::MidiEndpoint& e) {
  if (!e.driverPort) return {};
  // Without a session description the result is a single field, the client name.
  return parseRTPInfoFromEntity(e.clientName, std::nullopt);
}

// Picks fields out of the description by text search. The result has one field or four, in the
// order entity name, host, address, port; the getDeviceIDAsString functions go by that size, so a
// different count would make them return nothing.
std::vector<std::string> MidiUtilities::parseRTPInfoFromEntity(
    const std::string& entityName, const std::optional<std::string>& sessionDescription) {
  if (!sessionDescription) return {entityName};
  const std::string& s = *sessionDescription;
  const size_t address = s.find("address");
  if (address == std::string::npos) return {entityName, "", "", ""};
  // Skips the 7 letters of "address" and the 4 characters after it, as in ' = "', then takes at
  // most 11.
  const std::string addressText = clampedField(s, address + 11, 11);
  static const std::string marker = "name = \"";
  const size_t name = s.find(marker);
  if (name == std::string::npos) return {entityName};
  const std::string tail = clampedField(s, name + marker.size(), std::string::npos);
  // The host runs up to the first semicolon. In 'studio";' that is at index 7, and 6 characters
  // are kept.
  const size_t semicolon = tail.find(';');
  if (semicolon == std::string::npos) return {entityName};
  // The host name ends with its closing quote, which is dropped.
  const std::string host = semicolon > 0 ? tail.substr(0, semicolon - 1) : "";
  const size_t port = s.find("port =");
  // The offset of 7 covers "port =" and one space, so "port = 5004" gives "5004". A missing port
  // leaves the field empty and the other fields still count.
  const std::string portText = port == std::string::npos ? "" : clampedField(s, port + 7, 4);
  return {entityName, host, addressText, portText};
}

std::vector<std::string> MidiUtilities::parseRTPInfo(const tarvo::MidiEndpoint& e) {
  if (e.driverPort) return parseRTPInfoFromEntity(e);
  return {"ID " + std::to_string(getEndPointUniqueID(e))};
}

std::optional<std::string> MidiUtilities::getDeviceIDAsString(const std::vector<std::string>& info) {
  if (info.size() == 4) return info[0] + ":" + info[1] + ":" + info[2] + ":" + info[3];
  if (info.size() == 1) return info[0];
  // An empty list, or one of any other size, has no identifier text.
  return std::nullopt;
}

std::optional<std::string> MidiUtilities::getDeviceIDAsString(const tarvo::MidiEndpoint& e) {
  return getDeviceIDAsString(parseRTPInfo(e));
}

std::optional<std::string> MidiUtilities::getDeviceIDAsStringFromEntity(
    const std::vector<std::string>& info) {
  if (info.size() == 4) return "WiFI: " + info[0] + ":" + info[1] + ":" + info[2] + " Host:" + info[3];
  if (info.size() == 1) return "WiFI: " + info[0];
  return std::nullopt;
}

// An endpoint that is not a driver port yields an empty list and so no text.
std::optional<std::string> MidiUtilities::getDeviceIDAsStringFromEntity(const tarvo::MidiEndpoint& e) {
  return getDeviceIDAsStringFromEntity(parseRTPInfoFromEntity(e));
}

std::vector<std::string> MidiUtilities::getInfoFromMIDIEndpointRef(const tarvo::MidiEndpoint& e) {
  if (e.driverPort) {
    std::vector<std::string> info = parseRTPInfo(e);
    if (info.size() == 4) return info;
    return {""};
  }
  // For an identifier of 42 the last two strings are "ID 42" and "Virtual ID 42".
  return {"Virtual Midi Connection", getDeviceIDAsString(e).value_or(""),
          "Virtual ID " + std::to_string(getEndPointUniqueID(e))};
}
