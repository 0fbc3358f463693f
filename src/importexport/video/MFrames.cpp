// The video exporter: see MFrames.h.
#include "importexport/video/MFrames.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/shell/UIController.h"
#include "audioengine/recording/LiveRecController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/video/MovieEncoder.h"
#include "importexport/video/MoviePosterView.h"
#include "importexport/video/VideoFrameDrawer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/ServiceSlot.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace fs = std::filesystem;
namespace N = ImportExportNotifications;

namespace {
void post(const char* name, tarvo::Value object = {}) {
  tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
}
void removefolder(const std::string& path) {
  tarvo::OwnEntries::remove(path);
}
}  // namespace

MFrames& MFrames::instance() {
  return tarvo::ServiceSlot<MFrames>::get([] { return std::make_unique<MFrames>(); });
}

MFrames::MFrames() = default;
MFrames::~MFrames() = default;

std::string MFrames::getdocumentpath() {
  return tarvo::AppPaths::documents();
}
std::string MFrames::snapshotfolder() {
  return tarvo::AppPaths::temporaryFile("snapshots");
}
// Stays empty when there is no scratch folder, so callers can test for that instead of using a
// path at the file system's root.
std::string MFrames::snapshotpath(int n) {
  const std::string folder = snapshotfolder();
  return folder.empty() ? std::string() : folder + "/" + std::to_string(n);
}
std::string MFrames::moviepath() {
  return getdocumentpath() + "/recording.mov";
}
std::string MFrames::scratchmoviepath() {
  return tarvo::AppPaths::temporaryFile("recordingtmp.mov");
}

// 60 steps a second over 30 frames gives 2. The result would round to 0 for a rate above 120,
// which the callers handle apart to avoid dividing by it.
int MFrames::stepsperframe() const {
  return int(std::lround(60.0 / kFramesPerSecond));
}

// --- recording ---

void MFrames::recording_start() {
  TLOG("recording_start");
  // Must come before the flag is set, since it clears the flag. It also makes saves still queued
  // from an earlier recording stale, so they cannot write into the new folder.
  recording_close();
  isrecording_ = true;
  removefolder(snapshotfolder());
  std::error_code ec;
  fs::create_directories(snapshotfolder(), ec);
  inc_ = 0;
  // The counter is raised before use, so the first snapshot is number 0.
  framescount_ = -1;
}

void MFrames::recording_addframe() {
  if (!isrecording_) return;
  const int k = stepsperframe();
  // With k = 2, steps 0, 2 and 4 give snapshots 0, 1 and 2. With k = 0 only the first step gives
  // one.
  if (k == 0 ? inc_ == 0 : inc_ % k == 0) {
    // The number is taken now: saves still queued never share one.
    const int n = ++framescount_;
    const uint64_t generation = generation_;
    tarvo::RunLoop::main().performOnMain([this, n, generation] { savesnapshot(n, generation); });
  }
  ++inc_;
}

void MFrames::savesnapshot(int n, uint64_t generation) {
  // A save that outlived a close would otherwise put a snapshot of the old recording among those
  // of a new one.
  if (generation != generation_) return;
  MStage* stage = UIController::instance().currentstage();
  if (!stage) return;
  MSong song(*stage, "", nullptr, true);
  song.addstagecontents(*stage);
  // This text is what the log shows when the path is empty, because the write is then never tried.
  std::string error = "no scratch folder";
  const std::string path = snapshotpath(n);
  if (path.empty() || !tarvo::AtomicFile::write(path, tarvo::KeyedArchiver::archivedData(song), &error))
    TLOG("video snapshot %d not saved: %s", n, error.c_str());
}

void MFrames::recording_stop() {
  // The generation is left alone, so saves queued before the stop still reach the disk.
  isrecording_ = false;
}

// --- encoding ---

std::shared_ptr<MSong> MFrames::readsnapshot(int n) {
  std::error_code ec;
  if (n < 0 || snapshotpath(n).empty() || !fs::is_regular_file(snapshotpath(n), ec)) return nullptr;
  auto song = MSongManager::readsong(snapshotpath(n));
  return song && song->recording ? song : nullptr;
}

void MFrames::encoding_start() {
  if (isencoding_) return;
  removeplayer();
  isencoding_ = true;
  const int k = stepsperframe();
  // Until here the field held the last snapshot's number; now it becomes an exclusive end for the
  // frames. With k = 2, 61 steps give 30.5, rounded to 31: snapshots 0 to 30 exist and frames 1 to
  // 30 are drawn.
  framescount_ = int(std::lround(k == 0 ? double(inc_) : double(inc_) / k));
  TLOG("encoding_start framescount=%i", framescount_);
  frame_ = 1;
  lastvalidframe_ = 1;
  post(N::kVideoexportStart);
  // A movie already in Documents is replaced only by a new one, when one is made.
  tarvo::OwnEntries::remove(scratchmoviepath());
  // Nothing to draw: no movie at all rather than one of nothing.
  bool any = false;
  // Tries the same numbers encoding_addframe will draw. The lower bound of 2 has snapshot 1 tried
  // even after a very short recording.
  for (int n = 1; n < std::max(framescount_, 2) && !any; ++n) any = readsnapshot(n) != nullptr;
  if (!any) {
    TLOG("encoding_start: no snapshot to encode");
    encoding_done(false);
    return;
  }
  // The callback compares this with the current generation, so an outcome arriving after a close
  // cannot end a later encoding.
  const uint64_t generation = generation_;
  encoder_ = std::make_unique<MovieEncoder>(moviepath(), VideoFrameDrawer::kFrameWidth,
                                            VideoFrameDrawer::kFrameHeight, kFramesPerSecond,
                                            [this, generation](const MovieEncoder::Outcome& outcome) {
                                              if (generation == generation_) encoding_done(outcome.movie);
                                            });
  encodingtime_ = tarvo::RunLoop::main().now();
  pending_ = tarvo::RunLoop::main().performAfterDelay(kFrameInterval, [this] { encoding_addframe(); });
}

void MFrames::encoding_addframe() {
  // The timer has fired, so its id must not be left for a later close to cancel.
  pending_ = 0;
  if (!isencoding_ || !encoder_) return;
  // An unreadable snapshot counts as missing: the last one found is drawn again.
  std::shared_ptr<MSong> song = readsnapshot(frame_);
  if (song)
    lastvalidframe_ = frame_;
  else
    song = readsnapshot(lastvalidframe_);
  // If snapshot 5 is missing and 4 was good, frame 5 shows picture 4. With neither readable
  // nothing is appended, but the number still advances, so later frames keep their times.
  if (song)
    encoder_->append(frame_, VideoFrameDrawer::frame(song));
  else
    TLOG("video frame %d: no snapshot to draw", frame_);
  ++frame_;
  const double e = tarvo::RunLoop::main().now() - encodingtime_;
  // frame_ has already moved on, so the last frame reports 100: after frame 30 of a count of 31 it
  // is 31 / 31.
  post(N::kVideoexportProgress, tarvo::Value(int(std::lround(double(frame_) / framescount_ * 100))));
  // Seconds left, from the average pace so far: 3 s spent with frame_ at 10 and a count of 31
  // gives 3 / 10 * 31 - 3 = 6.3.
  post(N::kVideoexportTime, tarvo::Value(double(float(e / frame_ * framescount_ - e))));
  if (!isencoding_) return;  // closed by an observer
  if (frame_ < framescount_)
    pending_ = tarvo::RunLoop::main().performAfterDelay(kFrameInterval, [this] { encoding_addframe(); });
  else
    encoding_end();
}

void MFrames::encoding_end() {
  if (!isencoding_ || !encoder_) return;
  TLOG("encoding_end");
  // This only queues the end. isencoding_ stays true while the worker closes the movie and adds
  // the sound; its outcome then calls encoding_done.
  encoder_->finish(LiveRecController::instance().temporaryFilePath(), scratchmoviepath());
}

void MFrames::encoding_done(bool movie) {
  // After a close this returns early, so no end is posted for an encoding that was closed.
  if (!isencoding_) return;
  TLOG("encoding_done");
  if (pending_) tarvo::RunLoop::main().cancelTimer(pending_);
  pending_ = 0;
  encoder_.reset();  // its worker has ended
  removefolder(snapshotfolder());
  // Cleared before the post, so observers of the end already find isencoding() false.
  isencoding_ = false;
  post(N::kVideoexportEnd);
  if (movie) videoplayer_load();
}

// --- player ---

void MFrames::videoplayer_setview(const std::shared_ptr<tarvo::View>& view) {
  // Held weakly: the popup's view may go at any time, and videoplayer_load then leaves the poster
  // unattached.
  movieplayerview_ = view;
}

bool MFrames::writeimage(const tarvo::Image& image) {
  const std::string path = getdocumentpath() + "/image.jpg";
  // Written under a name made here and now, never one a file of the user's has.
  std::string scratch = getdocumentpath() + "/.image.jpg" + tarvo::OwnEntries::kTemporaryMark + "XXXXXX";
  // Fills in the X's of `scratch` in place and creates the file. Only the unique name is needed,
  // so the descriptor is closed at once.
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  // link() never replaces: a user's own "image.jpg" stays.
  const bool written = image.writeJPEG(scratch, 90) && ::link(scratch.c_str(), path.c_str()) == 0;
  if (!written) TLOG("writeimage: %s not written (%s)", path.c_str(), std::strerror(errno));
  ::unlink(scratch.c_str());
  return written;
}

void MFrames::videoplayer_load() {
  TLOG("videoplayer_load");
  removeplayer();
  const double u = UIController::instance().uiratio;
  movieplayer_ = std::make_shared<MoviePosterView>(
      tarvo::Rect{0, 0, std::ceil(u * kPosterWidth), std::ceil(u * kPosterHeight)}, moviepath());
  if (auto view = movieplayerview_.lock()) view->addSubview(movieplayer_);
}

void MFrames::removeplayer() {
  if (!movieplayer_) return;
  movieplayer_->removeFromSuperview();
  movieplayer_.reset();
}

// --- close ---

void MFrames::recording_close() {
  // Comes first so that queued saves and encoder reports are stale whatever follows.
  ++generation_;
  isrecording_ = false;
  isencoding_ = false;
  if (pending_) tarvo::RunLoop::main().cancelTimer(pending_);
  pending_ = 0;
  if (encoder_) {
    // Blocks until the worker has ended, so no thread is still writing the movie when this
    // returns.
    encoder_->cancel();
    encoder_.reset();
  }
  removeplayer();
  removefolder(snapshotfolder());
}
