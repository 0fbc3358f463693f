// MIDI engine actions: see MidiEngineActions.h.
#include "audioengine/midi/MidiEngineActions.h"

#include <SDL.h>

#include "audioengine/engine/AudioEngine.h"
#include "audioengine/recording/ExportRecController.h"

// Passes the MIDI front end's requests on to the engine and export singletons, and to SDL for the
// screen saver. No state is kept here: the singleton is looked up at call time, so a subclass can
// override one request and leave the others as they are.
void MidiEngineActions::playFromMidi() {
  AudioEngine::instance().playFromMidi();
}
void MidiEngineActions::stopFromMidi() {
  AudioEngine::instance().stopFromMidi();
}
void MidiEngineActions::checkStartStopEngine() {
  AudioEngine::instance().checkStartStopEngine();
}
void MidiEngineActions::stopBackgroundTimer() {
  AudioEngine::instance().stopBackgroundTimer();
}
bool MidiEngineActions::appIsInBackground() const {
  return AudioEngine::instance().appIsInBackground();
}
bool MidiEngineActions::engineIsRunning() const {
  return AudioEngine::instance().isRunning();
}
bool MidiEngineActions::exportIsRecording() const {
  return ExportRecController::instance().isRecording.load();
}
void MidiEngineActions::disableIdleTimer() {
  SDL_DisableScreenSaver();
}
