// MFrames: turns a stretch of stage activity into a movie. While recording it
// keeps a snapshot of the current stage every second physics step (a keyed
// archive of the stage's physical scene, "snapshots/<n>" in the run's scratch
// folder, none when there is no such folder). When
// encoding it redraws each snapshot on a video stage every 0.1 s, hands the
// 800 x 450 frames to a worker that encodes them as H.264 at 30 frames per
// second into Documents/recording.mov (frame n at n/30 s; snapshot 0 is never
// drawn), then gives the movie the live recording as its sound track, and
// shows a poster of the movie in the view the export popup handed over.
// Progress is posted as the VIDEOEXPORT_* notifications; every encoding that
// is not closed ends with exactly one VIDEOEXPORT_END, with a movie or, when
// there was nothing to encode or the movie could not be written, without.
// A movie already in Documents is replaced only by a new movie. The snapshots
// and the scratch movie go only as entries of the app's own folder (see
// OwnEntries). recording_close stops everything and removes the snapshots.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "stage/render/StageFrameRecorder.h"

class MovieEncoder;
class MoviePosterView;
class MSong;

class MFrames : public StageFrameRecorder {
 public:
  static constexpr int kFramesPerSecond = 30;
  static constexpr double kFrameInterval = 0.1;                     // between two drawn frames while encoding
  static constexpr double kPosterWidth = 416, kPosterHeight = 234;  // points x uiratio

  // The app's (its assembly owns it), else one made on first use.
  static MFrames& instance();
  MFrames();
  ~MFrames() override;

  void recording_start();
  void recording_addframe() override;
  void recording_stop();

  void encoding_start();
  // Stops any recording or encoding (nothing is posted after it), removes the
  // poster and the snapshots.
  void recording_close();

  void videoplayer_setview(const std::shared_ptr<tarvo::View>& view);
  // The movie view's end: nothing to do, the poster stays until closed.
  void videoplayer_finished() {}
  // A JPEG (quality 90) of the picture as "image.jpg" in Documents. A file of
  // that name already there is the user's and is left as it is (false).
  static bool writeimage(const tarvo::Image& image);

  static std::string getdocumentpath();
  static std::string snapshotfolder();
  static std::string snapshotpath(int n);
  static std::string moviepath();
  static std::string scratchmoviepath();

  bool isrecording() const { return isrecording_; }
  bool isencoding() const { return isencoding_; }
  int framescount() const { return framescount_; }
  int frame() const { return frame_; }
  int lastvalidframe() const { return lastvalidframe_; }
  int inc() const { return inc_; }
  // The poster shown once a movie is made (null before, and after a close).
  const std::shared_ptr<MoviePosterView>& movieplayer() const { return movieplayer_; }

 private:
  int stepsperframe() const;
  void savesnapshot(int n, uint64_t generation);
  static std::shared_ptr<MSong> readsnapshot(int n);
  void encoding_addframe();
  void encoding_end();
  void encoding_done(bool movie);
  void videoplayer_load();
  void removeplayer();

  bool isrecording_ = false;
  bool isencoding_ = false;
  int framescount_ = -1;
  int frame_ = 0;
  int inc_ = 0;
  int lastvalidframe_ = 0;
  double encodingtime_ = 0;
  uint64_t generation_ = 0;  // bumped by a start and a close: stale saves and reports drop
  tarvo::RunLoop::TimerId pending_ = 0;
  std::unique_ptr<MovieEncoder> encoder_;
  std::weak_ptr<tarvo::View> movieplayerview_;
  std::shared_ptr<MoviePosterView> movieplayer_;
};
