// Starting and stopping playback: the sequencer together with the MIDI,
// inter-app, effect and recording collaborators, and the interface updates
// posted on the main queue afterwards. Also the metronome switch, which is
// stored in the current Session only.
#pragma once

#include "audioengine/sequencer/TransportHost.h"

class Sequencer;
class RecController;

class Transport {
 public:
  Transport(Sequencer& sequencer, RecController& exportController, TransportHost& host);

  void playPause();
  void play();
  void playFromMidi() { playCommon(); }
  void playCommon();
  void stop();
  void stopFromMidi();
  void stopCommon();
  void playFromIAA();
  void stopFromIAA();

  void setMetronomeOn();
  void setMetronomeOff();
  bool metronomeIsOn() const;

 private:
  Sequencer& seq_;
  RecController& export_;
  TransportHost& host_;
};
