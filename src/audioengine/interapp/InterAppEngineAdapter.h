// The engine's side of the inter-app controller: its services over the sound
// engine, the sequencer, the transport and the background setting, and the
// inter-app half of what the engine asks of the MIDI and inter-app
// controllers (the MIDI half keeps its idle defaults here).
#pragma once

#include "audioengine/engine/MidiInterAppServices.h"
#include "audioengine/interapp/InterAppEngineServices.h"

class AudioEngine;
class IAAController;
class Sequencer;
class Transport;

class InterAppEngineAdapter : public InterAppEngineServices, public MidiInterAppServices {
 public:
  InterAppEngineAdapter(AudioEngine& engine, Sequencer& sequencer, Transport& transport, IAAController& iaa);

  // InterAppEngineServices
  void performOnMain(std::function<void()> task) override;
  void playFromIAA() override;
  void stopFromIAA() override;
  void setBpm(float bpm) override;
  bool getAudioBackgroundOn() override;
  void setAudioBackgroundOn() override;
  void checkStartStopEngine() override;
  void retire(std::shared_ptr<const void> object) override;

  // MidiInterAppServices: publication over the back end the engine renders through.
  void startEngine() override;
  bool isConnected() const override;
  void play() override;
  void stop() override;
  double framesOffset() const override;

 private:
  AudioEngine& engine_;
  Sequencer& sequencer_;
  Transport& transport_;
  IAAController& iaa_;
};
