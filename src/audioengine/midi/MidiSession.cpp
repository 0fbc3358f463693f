// Stored MIDI settings: see MidiSession.h.
#include "audioengine/midi/MidiSession.h"

#include <vector>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/midi/MidiRecordLoader.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// These strings are the keys inside the stored entries. Changing one would leave the matching
// field of existing records unread.
constexpr const char* kEndpoint = "endpoint";
constexpr const char* kName = "name";
constexpr const char* kNotes = "notes";
constexpr const char* kClocks = "clocks";

bool matches(const tarvo::Value& entry, const MidiConnection& c) {
  // Masking makes the sign and the upper half of the stored number irrelevant: 4294967298 matches
  // reference 2, and -5 matches 4294967291. The isNumber test is needed because the fallback of -1
  // masks to 4294967295, which would otherwise match a connection with that reference.
  if (static_cast<uint32_t>(entry[kEndpoint].asInt(-1) & 0xFFFFFFFF) == c.endpoint &&
      entry[kEndpoint].isNumber())
    return true;
  return entry[kName].isString() && entry[kName].asString() == c.name;
}

// A list of entries from the record: dictionaries kept, anything else dropped.
bool readEntries(const tarvo::Value& v, tarvo::Value::ArrayType& out) {
  // On a value that is not an array, out is left untouched, so the caller's list keeps its
  // defaults.
  if (!v.isArray()) return false;
  bool clean = true;
  out.clear();
  for (const tarvo::Value& e : v.asArray()) {
    if (e.isDictionary())
      out.push_back(e);
    else
      clean = false;
  }
  // False means something was dropped, not that out is useless: of two dictionaries and a number,
  // both dictionaries are kept and the result is false.
  return clean;
}

}  // namespace

// The callback keeps a raw this; autoSave_ is a member, so it does not outlive the session it
// saves.
MidiSession::MidiSession() : autoSave_([this] { saveSession(); }) {}

void MidiSession::registerArchiveClass() {
  tarvo::ArchiveRegistry::registerClass<MidiSession>(kClassName);
}

std::shared_ptr<MidiSession> MidiSession::loadSaved() {
  // Registration comes first so that the archive's class name can be resolved to MidiSession
  // during the load.
  registerArchiveClass();
  return MidiRecordLoader::load<MidiSession>(EngineSettingsKeys::kMidiSession);
}

// The key strings are repeated in initWithCoder and have to be changed in both places together.
void MidiSession::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeValue("savedSources", tarvo::Value(savedSources_));
  coder.encodeValue("savedDestinations", tarvo::Value(savedDestinations_));
  coder.encodeValue("channel", tarvo::Value(channel_));
  coder.encodeValue("virtualInputID", tarvo::Value(static_cast<long long>(virtualInputID_)));
  coder.encodeValue("virtualOutputID", tarvo::Value(static_cast<long long>(virtualOutputID_)));
  coder.encodeValue("isRunning", tarvo::Value(isRunning_));
  coder.encodeValue("hasOmniOn", tarvo::Value(hasOmniOn_));
  coder.encodeValue("hasThruOn", tarvo::Value(hasThruOn_));
  coder.encodeValue("hasVelocityOn", tarvo::Value(hasVelocityOn_));
}

// Restores field by field. A missing key leaves the member's default without a word; a value of
// the wrong kind is noted in unusable and the other fields are still read. The result is true in
// either case, so one bad value does not cost the user the whole record.
bool MidiSession::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  std::vector<std::string> unusable;
  // Returns whether the key was present, not whether its value was usable. An unusable
  // "savedSources" is therefore reported and does not lead to the second key being tried.
  auto list = [&](const char* key, tarvo::Value::ArrayType& out) {
    if (!coder.containsValueForKey(key)) return false;
    const tarvo::Value v = coder.decodeValue(key);
    if (!readEntries(v, out)) unusable.push_back(key);
    return true;
  };
  if (!list("savedSources", savedSources_)) list("storedDestinations", savedSources_);
  list("savedDestinations", savedDestinations_);
  // Calls apply only for a numeric value, so the lambdas below need no type check of their own.
  auto number = [&](const char* key, auto apply) {
    if (!coder.containsValueForKey(key)) return;
    const tarvo::Value v = coder.decodeValue(key);
    if (v.isNumber())
      apply(v);
    else
      unusable.push_back(key);
  };
  number("channel", [&](const tarvo::Value& v) {
    const int64_t c = v.asInt();
    // The range is tested on the 64-bit value before narrowing, so a huge number cannot wrap into
    // a valid channel. A stored 16 leaves channel 0 in place and is reported.
    if (c >= 0 && c <= 15)
      channel_ = static_cast<int32_t>(c);
    else
      unusable.push_back("channel");
  });
  number("isRunning", [&](const tarvo::Value& v) { isRunning_ = v.asBool(); });
  number("hasOmniOn", [&](const tarvo::Value& v) { hasOmniOn_ = v.asBool(); });
  number("hasThruOn", [&](const tarvo::Value& v) { hasThruOn_ = v.asBool(); });
  number("virtualInputID", [&](const tarvo::Value& v) { virtualInputID_ = v.asInt(); });
  number("virtualOutputID", [&](const tarvo::Value& v) { virtualOutputID_ = v.asInt(); });
  // Velocity is on after each load, whatever was stored under "hasVelocityOn".
  hasVelocityOn_ = true;
  if (!unusable.empty()) {
    std::string keys;
    // The separator goes in front of each key but the first, giving for example "savedSources,
    // channel".
    for (const std::string& k : unusable) keys += (keys.empty() ? "" : ", ") + k;
    TLOG("MIDI settings: unusable values replaced by defaults: %s", keys.c_str());
  }
  return true;
}

void MidiSession::saveSession() {
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kMidiSession,
                                            tarvo::Value(tarvo::KeyedArchiver::archivedData(*this)));
}

namespace {

std::string joinedNames(const tarvo::Value::ArrayType& list) {
  std::string names;
  for (const tarvo::Value& entry : list) {
    // Entries without a text name are skipped before the separator is added, so they leave no
    // empty places in the list.
    if (!entry[kName].isString()) continue;
    names += (names.empty() ? "" : ", ") + entry[kName].asString();
  }
  return names;
}

}  // namespace

void MidiSession::print() const {
  TLOG("----------------------------------");
  TLOG("channel=%d", static_cast<int>(channel_));
  TLOG("isRunning=%d", isRunning_ ? 1 : 0);
  TLOG("hasOmniOn=%d", hasOmniOn_ ? 1 : 0);
  TLOG("hasThruOn=%d", hasThruOn_ ? 1 : 0);
  TLOG("virtualInputID=%lld", static_cast<long long>(virtualInputID_));
  TLOG("virtualOutputID=%lld", static_cast<long long>(virtualOutputID_));
  TLOG("sources=%s", joinedNames(savedSources_).c_str());
  TLOG("destinations=%s", joinedNames(savedDestinations_).c_str());
  TLOG("----------------------------------");
}

// Adds an entry for a connection not yet known, with notes and clocks off. A known one is left as
// it is, so its switches survive a reconnect; if it was found by name, it also keeps its old
// endpoint number. A connection that is neither source nor destination is ignored. The record is
// not marked as changed here; doAutoSave does that.
void MidiSession::addConnection(const MidiConnection& c) {
  tarvo::Value::ArrayType* list = c.isDestination ? &savedDestinations_
                                  : c.isSource    ? &savedSources_
                                                  : nullptr;
  if (!list || getConnectionState(c, *list)) return;
  tarvo::Value entry = tarvo::Value::dictionary();
  entry.set(kEndpoint, tarvo::Value(static_cast<long long>(c.endpoint)));
  entry.set(kName, tarvo::Value(c.name));
  entry.set(kNotes, tarvo::Value(false));
  entry.set(kClocks, tarvo::Value(false));
  list->push_back(std::move(entry));
}

// The pointer refers into the caller's list and may dangle once an entry is added, so use it at
// once and do not keep it.
const tarvo::Value* MidiSession::getConnectionState(const MidiConnection& c,
                                                    const tarvo::Value::ArrayType& list) const {
  // Each entry is tried by reference and by name before the next one. For reference 7 named
  // "Keys", an earlier entry {3, "Keys"} wins over a later one with endpoint 7.
  for (const tarvo::Value& entry : list)
    if (matches(entry, c)) return &entry;
  return nullptr;
}

bool MidiSession::getConnectionState(const MidiConnection& c, const std::string& key,
                                     const tarvo::Value::ArrayType& list) const {
  const tarvo::Value* entry = getConnectionState(c, list);
  // An unknown connection and an entry without the key both read as off.
  return entry && (*entry)[key].asBool(false);
}

// The connection's own flags choose the list to search, whereas the setters below have the list
// fixed by their names.
bool MidiSession::getMidiConnectionNotes(const MidiConnection& c) const {
  if (c.isSource) return getConnectionState(c, kNotes, savedSources_);
  if (c.isDestination) return getConnectionState(c, kNotes, savedDestinations_);
  return false;
}

bool MidiSession::getMidiConnectionClocks(const MidiConnection& c) const {
  if (c.isSource) return getConnectionState(c, kClocks, savedSources_);
  if (c.isDestination) return getConnectionState(c, kClocks, savedDestinations_);
  return false;
}

void MidiSession::setMidiSourceWithNotes(const MidiConnection& c, bool on) {
  setConnection(c, on, kNotes, savedSources_);
}
void MidiSession::setMidiSourceWithClocks(const MidiConnection& c, bool on) {
  setConnection(c, on, kClocks, savedSources_);
}
void MidiSession::setMidiDestinationWithNotes(const MidiConnection& c, bool on) {
  setConnection(c, on, kNotes, savedDestinations_);
}
void MidiSession::setMidiDestinationWithClocks(const MidiConnection& c, bool on) {
  setConnection(c, on, kClocks, savedDestinations_);
}

// Changes the same entry that getConnectionState would find, in place. Nothing is created for an
// unknown connection, so addConnection has to come first or the switch is lost. Saving also needs
// a separate doAutoSave.
void MidiSession::setConnection(const MidiConnection& c, bool on, const std::string& key,
                                tarvo::Value::ArrayType& list) {
  for (tarvo::Value& entry : list)
    if (matches(entry, c)) {
      entry.set(key, tarvo::Value(on));
      return;
    }
}

