// MFrames: the video-frame recorder. The stage hands it every frame it draws;
// it keeps nothing unless a video export is recording, and this build has no
// video export, so the per-frame hook is a no-op.
#pragma once

class MFrames {
 public:
  static MFrames& instance();

  // Per-frame hook of the stage; never fails.
  void recording_addframe();
  bool isRecording() const { return recording_; }

 private:
  bool recording_ = false;  // no video exporter starts a recording
};
