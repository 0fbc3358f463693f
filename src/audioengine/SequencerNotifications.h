// Names of the notifications the sequencer and its clock post (object nil).
#pragma once

inline constexpr const char* kSequencerStartsPlaying = "SEQUENCER_STARTS_PLAYING";
inline constexpr const char* kSequencerStopsPlaying = "SEQUENCER_STOPS_PLAYING";
inline constexpr const char* kUpdateSequencerTimer = "UPDATE_SEQUENCER_TIMER";
inline constexpr const char* kUpdateSubStep = "UPDATE_SUB_STEP";
inline constexpr const char* kUpdateCurrentPattern = "UPDATE_CURRENT_PATTERN";
inline constexpr const char* kUpdateMaxSteps = "UPDATE_MAXSTEPS";
