// StageFrameRecorder: what the stage tells the video-frame recorder, which
// lives outside the model. The app wires one in with
// MStage::setFrameRecorder(); until then nothing listens.
#pragma once

class StageFrameRecorder {
 public:
  virtual ~StageFrameRecorder() = default;
  // One physics step and its render update have run; returns at once while
  // the recorder is not recording.
  virtual void recording_addframe() = 0;
};
