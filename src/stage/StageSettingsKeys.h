// Keys of the user defaults the song manager reads or writes. Every key is
// written here once.
#pragma once

namespace StageSettingsKeys {

inline constexpr const char* kSongsLocked = "songslocked";
inline constexpr const char* kSongNumberInc = "songnumberinc";
// The skin new stages start with (0 colour, 1 black and white).
inline constexpr const char* kCurrentSkin = "currentskin";

}  // namespace StageSettingsKeys
