// Keys of the user defaults the sound engine and its session store read or
// write. Every key is written here once.
#pragma once

namespace EngineSettingsKeys {

inline constexpr const char* kBackgroundMode = "backgroundmode";
inline constexpr const char* kUserKits = "userkits";
inline constexpr const char* kUserSets = "usersets";

// Sessions and their cloud storage.
inline constexpr const char* kCurrentSessionIndex = "currentSessionIndex";
inline constexpr const char* kIcloud = "icloud";
inline constexpr const char* kIcloudMigration = "icloudmigration";
inline constexpr const char* kIcloudCurrentSessionIndex = "icloud_currentSessionIndex";
inline constexpr const char* kPreloadedDocuments = "preloadeddocuments";

// The recorders: the countdown preference they share, and whether each was
// created before.
inline constexpr const char* kHasCountdown = "hasCountdown";
inline constexpr const char* kLiveRecControllerAlreadyRunOnce = "LiveRecControllerAlreadyRunOnce";
inline constexpr const char* kExportRecControllerAlreadyRunOnce = "ExportRecControllerAlreadyRunOnce";

// MIDI: the stored settings and the learn map, keyed archives kept as data.
inline constexpr const char* kMidiSession = "MidiSessionKey";
inline constexpr const char* kMidiMap = "MidiMapKey";

}  // namespace EngineSettingsKeys
