// The movie's worker thread: see MovieEncoder.h.
#include "importexport/video/MovieEncoder.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>

#include "importexport/video/MovieSoundPass.h"
#include "importexport/video/MovieWriter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"

MovieEncoder::MovieEncoder(std::string movie, int width, int height, int framesPerSecond, Done done)
    : movie_(std::move(movie)),
      width_(width),
      height_(height),
      fps_(framesPerSecond),
      done_(std::move(done)) {
  // Started in the body, once the members are set, because the worker begins by opening the movie
  // with them.
  worker_ = std::thread([this] { work(); });
  tarvo::ThreadName::set(worker_, "movie-encoder");
}

MovieEncoder::~MovieEncoder() {
  cancel();
}

void MovieEncoder::append(int64_t frameNumber, tarvo::ImageRef picture) {
  // An item without a picture means the finish, so a null picture let through here would end the
  // movie early.
  if (!picture) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back({frameNumber, std::move(picture)});
  }
  wake_.notify_one();
}

void MovieEncoder::finish(std::string wave, std::string scratch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both paths are stored under the lock before the finish item is queued. The worker reads them
    // only after taking that item, so it needs no lock then.
    wave_ = std::move(wave);
    scratch_ = std::move(scratch);
    items_.push_back({});
  }
  wake_.notify_one();
}

void MovieEncoder::cancel() {
  // A worker already joined makes further calls do nothing, so the destructor can follow an
  // explicit cancel().
  if (!worker_.joinable()) return;
  cancelled_->store(true);
  wake_.notify_one();
  worker_.join();
}

void MovieEncoder::work() {
  const Outcome outcome = encode();
  if (cancelled_->load()) return;
  // The posted task holds the flag and a copy of the callback, not the encoder, which may be gone
  // when it runs. The flag is tested again there because a cancel can come between the post and
  // its turn.
  std::shared_ptr<std::atomic<bool>> cancelled = cancelled_;
  tarvo::RunLoop::main().performOnMain([cancelled, done = done_, outcome] {
    if (!cancelled->load() && done) done(outcome);
  });
}

MovieEncoder::Outcome MovieEncoder::encode() {
  Outcome outcome;
  std::string error;
  {
    // The inner block ends the writer's life before the sound pass works on the same movie file.
    MovieWriter writer;
    error = writer.open(movie_, width_, height_, fps_);
    // Only a movie this writer began is its own to remove.
    const bool began = error.empty();
    bool finishing = false;
    while (error.empty() && !finishing) {
      Item item;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return cancelled_->load() || !items_.empty(); });
        // Cancelling wins over frames still queued; they are dropped unencoded.
        if (cancelled_->load()) break;
        item = std::move(items_.front());
        items_.pop_front();
      }
      if (!item.picture) {
        finishing = true;
        error = writer.finish();
        break;
      }
      cairo_surface_t* s = item.picture->surface();
      // The writer is given only the pixels and the stride, so a picture of another size has to be
      // caught here.
      if (item.picture->pixelWidth() != width_ || item.picture->pixelHeight() != height_) {
        error = "a frame of the wrong size";
        break;
      }
      error =
          writer.append(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), item.frameNumber);
    }
    // A cancel that arrives during the writer's finish also lands here, and even a completed movie
    // is then removed.
    if (cancelled_->load() || !finishing || !error.empty()) {
      if (error.empty()) error = "cancelled";
      if (began) std::remove(movie_.c_str());
      outcome.error = error;
      if (!cancelled_->load()) TLOG("video export: no movie: %s", error.c_str());
      return outcome;
    }
  }
  // From here on the silent movie counts as made; a failure below fills only sounderror.
  outcome.movie = true;
  outcome.sounderror = MovieSoundPass::run(movie_, wave_, scratch_, *cancelled_);
  if (outcome.sounderror.empty()) {
    std::error_code ec;
    // Replaces the silent movie in one step. A rename cannot cross file systems; on such a failure
    // the scratch is removed and the silent movie stays.
    std::filesystem::rename(scratch_, movie_, ec);
    if (ec) {
      tarvo::OwnEntries::remove(scratch_);
      outcome.sounderror = "cannot rename the movie with sound";
    }
  }
  if (!outcome.sounderror.empty() && !cancelled_->load())
    TLOG("video export: the movie keeps no sound: %s", outcome.sounderror.c_str());
  return outcome;
}
