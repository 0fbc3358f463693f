// MIDI connection: see MidiConnection.h.
#include "audioengine/midi/MidiConnection.h"

#include "audioengine/midi/MidiUtilities.h"

// Builds the list entries the front end shows from back-end endpoints. The shared builder copies
// reference and names and derives the unique identifier; the source and destination variants call
// it, then set their one direction flag, leaving both marks off.
MidiConnection MidiConnection::initWithEndpoint(const tarvo::MidiEndpoint& e) {
  MidiConnection c;
  c.endpoint = e.reference;
  c.name = e.name;
  c.displayName = MidiUtilities::getEndPointDisplayName(e);
  c.uniqueID = MidiUtilities::getEndPointUniqueID(e);
  return c;
}

MidiConnection MidiConnection::initAsSource(const tarvo::MidiEndpoint& e) {
  MidiConnection c = initWithEndpoint(e);
  c.isSource = true;
  return c;
}

MidiConnection MidiConnection::initAsDestination(const tarvo::MidiEndpoint& e) {
  MidiConnection c = initWithEndpoint(e);
  c.isDestination = true;
  return c;
}
