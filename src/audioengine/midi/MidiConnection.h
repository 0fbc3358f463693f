// One MIDI source or destination as the front end lists it: its reference,
// names, unique identifier, direction and the user's notes and clocks marks.
// Connections are not stored; the stored settings keep entries of their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/midi/MidiBackend.h"

struct MidiConnection {
  uint32_t endpoint = 0;
  std::string name;
  std::string displayName;
  uint32_t uniqueID = 0;
  bool hasNotes = false;
  bool hasClocks = false;
  bool isSource = false;
  bool isDestination = false;
  bool isNetworkSession = false;  // no network session on this platform: always NO

  static MidiConnection initWithEndpoint(const tarvo::MidiEndpoint& e);
  static MidiConnection initAsSource(const tarvo::MidiEndpoint& e);
  static MidiConnection initAsDestination(const tarvo::MidiEndpoint& e);
};
