// Draws a sound file's waveform into PNG tiles on a worker thread.
//
// One renderer, one job: the file is decoded as 16-bit at its own rate and
// channel count, reduced by WaveformAnalyzer, then drawn tile by tile into
// the renderer's own subfolder (so a cancelled job never writes where a
// newer one does). News reaches the main thread as notifications: progress,
// one update per tile, display once three tiles (or all of them) exist, and
// an error when the file cannot be read. Cancelling is atomic; once it is
// asked the job writes nothing more and its queued posts are dropped.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "importexport/trim/WaveformTiles.h"
#include "platform/foundation/Value.h"

namespace tarvo {

class WaveformRender : public std::enable_shared_from_this<WaveformRender> {
 public:
  // `parentFolder` must exist; the renderer works in a new subfolder of it.
  static std::shared_ptr<WaveformRender> create(const std::string& parentFolder, int scale);

  // Queues the job on the global queue; the job keeps the renderer alive.
  void start(const std::string& path, float duration);
  // The whole job on the calling thread (the worker, or a test).
  void createwaveformimages(const std::string& path, float duration);
  void cancel() { cancelled_.store(true); }
  bool cancelled() const { return cancelled_.load(); }

  const std::string& folder() const { return folder_; }
  std::string tilePath(int i) const;
  // Read on the main thread after the display notification.
  const WaveformTileLayout& layout() const { return layout_; }

 private:
  WaveformRender(std::string folder, int scale) : folder_(std::move(folder)), scale_(scale) {}
  void post(const char* name, Value object = {});
  void progress(const char* action, int percent);

  std::string folder_;
  int scale_;
  std::atomic<bool> cancelled_{false};
  WaveformTileLayout layout_;
  int progress_ = 0;
};

}  // namespace tarvo
