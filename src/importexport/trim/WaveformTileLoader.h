// Decodes the trim editor's waveform tiles off the main thread.
//
// The editor shows the tiles around its scroll position; decoding a tile's
// PNG takes longer than a frame can spare, so the loader decodes on a serial
// worker and hands each finished image back through the main loop. It keeps
// the decoded tiles of a window a little wider than the one shown, so a
// scroll that turns back, or reaches the next tile, finds its image ready.
// `cancel()` (and the destructor) drop everything: no image decoded before a
// cancel is ever handed on. Main thread only, except the worker inside.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace tarvo {

class Image;
class DispatchQueue;

class WaveformTileLoader {
 public:
  using TilePath = std::function<std::string(int)>;
  // Tile i gets this image; a null image takes it away.
  using Show = std::function<void(int, std::shared_ptr<Image>)>;

  // Tiles from the first shown one minus kShownBefore to plus kShownAfter are shown;
  // one more each side is decoded ahead.
  static constexpr int kShownBefore = 1, kShownAfter = 2, kAhead = 1;

  WaveformTileLoader(int count, double scale, TilePath path, Show show);
  ~WaveformTileLoader();
  WaveformTileLoader(const WaveformTileLoader&) = delete;
  WaveformTileLoader& operator=(const WaveformTileLoader&) = delete;

  // The strip scrolled so that tile `first` leads: shows what is decoded,
  // takes away what left the window, asks for what is missing. Also called
  // when a tile file has been written, to pick it up.
  void scrollTo(int first);
  // Forgets every tile and every decode under way; nothing more is shown.
  void cancel();

  int count() const { return count_; }
  bool shown(int i) const { return shown_.count(i) != 0; }
  size_t decoded() const { return cache_.size(); }
  // Tests and benchmarks: waits until the worker has nothing left (its images
  // then wait in the main loop).
  void waitIdle();

 private:
  struct Shared;
  void request(int i);
  void arrived(int i, std::shared_ptr<Image> image);
  bool inShownWindow(int i) const { return i >= first_ - kShownBefore && i <= first_ + kShownAfter; }
  bool inDecodeWindow(int i) const {
    return i >= first_ - kShownBefore - kAhead && i <= first_ + kShownAfter + kAhead;
  }

  int count_;
  double scale_;
  TilePath path_;
  Show show_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<DispatchQueue> worker_;
  int first_ = 0;
  std::map<int, std::shared_ptr<Image>> cache_;
  std::set<int> pending_, shown_;
};

}  // namespace tarvo
