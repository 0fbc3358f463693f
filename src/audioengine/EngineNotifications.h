// Names of the notifications the sound engine posts or observes.
#pragma once

namespace EngineNotifications {
inline constexpr const char* kSoundEngineIsReady = "SOUND_ENGINE_IS_READY";
inline constexpr const char* kAudioDataLoaded = "AUDIO_DATA_LOADED";
inline constexpr const char* kUpdateMaxSteps = "UPDATE_MAXSTEPS";
inline constexpr const char* kUpdateVuMeter = "UPDATE_VU_METER";
}  // namespace EngineNotifications
