// Names of the notifications the sound engine, its sequencer and its session
// store post or observe. Every name is written here once; the stage and the app
// use these constants for the names they share with the engine.
#pragma once

namespace EngineNotifications {

// Engine.
inline constexpr const char* kSoundEngineIsReady = "SOUND_ENGINE_IS_READY";
inline constexpr const char* kAudioDataLoaded = "AUDIO_DATA_LOADED";
inline constexpr const char* kUpdateVuMeter = "UPDATE_VU_METER";

// Sequencer and its clock (object nil).
inline constexpr const char* kSequencerStartsPlaying = "SEQUENCER_STARTS_PLAYING";
inline constexpr const char* kSequencerStopsPlaying = "SEQUENCER_STOPS_PLAYING";
inline constexpr const char* kUpdateSequencerTimer = "UPDATE_SEQUENCER_TIMER";
inline constexpr const char* kUpdateSubStep = "UPDATE_SUB_STEP";
inline constexpr const char* kUpdateCurrentPattern = "UPDATE_CURRENT_PATTERN";
inline constexpr const char* kUpdateMaxSteps = "UPDATE_MAXSTEPS";
// A step began in an offline render: the stage's sources release their balls
// as on UPDATE_SEQUENCER_TIMER, while the interface hears nothing.
inline constexpr const char* kOfflineRenderStep = "OFFLINE_RENDER_STEP";

// Transport and settings.
inline constexpr const char* kUpdateLcdBpm = "UPDATE_LCD_BPM";
inline constexpr const char* kUpdatePlayButtonDisplay = "UPDATE_PLAY_BUTTONDISPLAY";
inline constexpr const char* kStagetoolsPlaypauseUpdate = "STAGETOOLS_PLAYPAUSE_UPDATE";
inline constexpr const char* kUpdateAudioBackground = "UPDATE_AUDIOBACKGROUND";

// Recording and export.
inline constexpr const char* kLiveRecCancelled = "LIVE_REC_CANCELLED";
inline constexpr const char* kOutOfDiskSpace = "OUT_OF_DISK_SPACE";
inline constexpr const char* kExportProgress = "EXPORT_PROGRESS";
inline constexpr const char* kExportEnd = "EXPORT_END";
// The live recording stopped by itself (a failed append, the size limit); the
// take is kept.
inline constexpr const char* kLiveRecStopped = "LIVE_REC_STOPPED";
inline constexpr const char* kUpdateAudioPlot = "UPDATE_AUDIOPLOT";

// Sessions and their cloud storage.
inline constexpr const char* kSessionRefsLoaded = "SESSION_REFS_LOADED";
inline constexpr const char* kSessionDocumentStateChanged = "SessionDocumentStateChanged";
inline constexpr const char* kIcloudInitStart = "ICLOUD_INIT_START";
inline constexpr const char* kIcloudInitStop = "ICLOUD_INIT_STOP";
inline constexpr const char* kIcloudUpdateSwitch = "ICLOUD_UPDATESWITCH";
inline constexpr const char* kIcloudLoadingProgress = "ICLOUD_LOADING_PROGRESS";
inline constexpr const char* kIcloudMigrationStart = "ICLOUD_MIGRATION_START";
inline constexpr const char* kIcloudMigrationProgress = "ICLOUD_MIGRATION_PROGRESS";
inline constexpr const char* kIcloudMigrationStop = "ICLOUD_MIGRATION_STOP";
inline constexpr const char* kPopupSongloadIcloudPreloading = "POPUP_SONGLOAD_ICLOUD_PRELOADING";
inline constexpr const char* kSongUpdateControls = "SONG_UPDATECONTROLS";
inline constexpr const char* kSongNewUpdateFx = "SONG_NEW_UPDATEFX";

// Application life cycle: the app delegate posts them, the session manager
// observes them.
inline constexpr const char* kAppDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kAppWillEnterForeground = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kAppWillTerminate = "UIApplicationWillTerminateNotification";

// MIDI: the learn map, the master volume from controller 7, the endpoint
// lists, the first clock and note received, and the clock receiver's news.
inline constexpr const char* kUpdateMidiMapping = "UPDATE_MIDI_MAPPING";
inline constexpr const char* kUpdateMasterVolume = "UPDATE_MASTERVOLUME";
inline constexpr const char* kUpdateMidiView = "UPDATE_MIDI_VIEW";
inline constexpr const char* kReceivedMidiClock = "RECEIVED_MIDI_CLOCK";
inline constexpr const char* kReceivedMidiNote = "RECEIVED_MIDI_NOTE";
inline constexpr const char* kMidiClockTempoSyncStarted = "MIDI_CLOCK_TEMPO_SYNC_STARTED";
inline constexpr const char* kMidiClockTempoSyncStopped = "MIDI_CLOCK_TEMPO_SYNC_STOPPED";
inline constexpr const char* kMidiClockStarted = "MIDI_CLOCK_STARTED";
inline constexpr const char* kMidiClockStopped = "MIDI_CLOCK_STOPPED";
inline constexpr const char* kMidiClockTempoChanged = "MIDI_CLOCK_TEMPO_CHANGED";
inline constexpr const char* kMidiClockSeeked = "MIDI_CLOCK_SEEKED";

// Failures reach the user: the engine started on a silent device (no sound
// output was usable); posted once, at start-up.
inline constexpr const char* kNoSoundOutput = "NO_SOUND_OUTPUT";

// Inter-app audio: the controller posts it on the main thread after every
// change of the host connection.
inline constexpr const char* kIaaUpdateState = "IAA_UPDATE_STATE";

}  // namespace EngineNotifications
