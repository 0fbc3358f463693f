// The offline export render: renders the current pattern, or the song of the
// current Session, into "<Session>_p<n>.wav" or "<Session>.wav" in the
// temporary folder. It sets the sequencer up for one pass, plays it through
// the live graph pulled by an offline pass (no real-time pacing, the device
// paused, the stage stepped once per 1/60 s of rendered audio so that the
// file holds what a live play holds), and the output receiver writes exactly the pass's frames, counted
// in 64 bits, while the output stays silent. The end posts "EXPORT_END" once
// per render; a cancel finishes the writer before it removes the file; a
// writer that cannot begin puts the play state back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audioengine/recording/ExportRenderHost.h"
#include "audioengine/recording/RecController.h"

class ExportRecController : public RecController {
 public:
  static ExportRecController& instance();
  static void resetForTests();
  // Reads the countdown preference.
  ExportRecController();

  // The engine around the render (not owned; set by the engine wiring).
  void setHost(ExportRenderHost* host) { host_ = host; }

  // Frames of the pass and frames written so far (the receiver counts them).
  std::atomic<uint64_t> framesTotal{0};
  std::atomic<uint64_t> framesDone{0};
  int64_t mode = 0;  // 0 the current pattern, 1 the song
  int64_t destination = 0;

  void open();
  void close();
  // Prepares and starts one pass; the writer begins at once and the
  // recording 10 ms later. False when the writer could not begin.
  bool start(int64_t mode, int64_t destination, bool saveState);
  void finish();
  void cleanAndReset();
  void saveStatesBeforeExport();
  void restoreStatesAfterExport();
  int64_t calculateStepsCount(int64_t song) const;
  float calculateDuration(int64_t song) const;
  // Frames of `steps` steps at `bpm`: steps × 44,100 × 15 / bpm, truncated.
  static uint64_t framesForSteps(int64_t steps, double bpm);
  // The rendered file's name in the temporary folder: "<Session><ext>" for
  // the song, "<Session>_p<pattern + 1><ext>" for a pattern (ext with its dot). It never is the
  // live recorder's file (every song's Session is named "session", and a take
  // may wait there to be exported): that name takes "_song" before the
  // extension. A "/" in the Session's name becomes "_".
  static std::string renderFileName(const std::string& session, int64_t mode, int64_t pattern,
                                    const std::string& ext);

  // Tests and the receiver's older contract: opens `path` and arms the
  // recorder for `frames` frames.
  bool arm(const std::string& path, uint64_t frames);

  void endFromCallback() override;
  void cancelFromCallback() override;
  // A trim of the rendered file completed: posts "EXPORT_END".
  void audioTrimCompleteSelector() override;

 private:
  struct PlayState {
    bool metronome = false, loop = false, songMode = false;
    int64_t pattern = 0, song = 0;
  };
  Sequencer* sequencer() const;
  void updateUI();

  ExportRenderHost* host_ = nullptr;
  PlayState saved_;
  bool endPosted_ = false;
  uint64_t render_ = 0;  // counts renders, so a late timer leaves a newer one alone
};
