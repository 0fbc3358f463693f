// Keys of the user defaults the song manager reads or writes. Every key is
// written here once.
#pragma once

namespace StageSettingsKeys {

inline constexpr const char* kSongsLocked = "songslocked";
inline constexpr const char* kSongNumberInc = "songnumberinc";

}  // namespace StageSettingsKeys
