// Fuzz target for the stored MIDI records: any bytes under "MidiSessionKey"
// and "MidiMapKey" must load as usable settings and a usable map (defaults
// for what cannot be read), whose values stay in range and archive again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/midi/MidiMap.h"
#include "audioengine/midi/MidiSession.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tarvo::Value bytes(std::vector<uint8_t>(data, data + size));
  tarvo::UserDefaults& defaults = tarvo::UserDefaults::standard();
  defaults.setObject(EngineSettingsKeys::kMidiSession, bytes);
  defaults.setObject(EngineSettingsKeys::kMidiMap, bytes);
  auto session = MidiSession::loadSaved();
  check(session && session->channel() >= 0 && session->channel() <= 15 && session->hasVelocityOn());
  for (const tarvo::Value& e : session->savedSources()) check(e.isDictionary());
  check(!tarvo::KeyedArchiver::archivedData(*session).empty());
  auto map = MidiMap::loadSaved();
  check(map && map->mappingsData().size() == MidiMap::kBlobSize);
  check(map->getMappingValue(-1) == -1 && map->getMappingType(49) == 0);
  check(!tarvo::KeyedArchiver::archivedData(*map).empty());
  return 0;
}
