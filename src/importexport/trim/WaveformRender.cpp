/*
 * Decodes an audio file on a background queue, reduces it to loudness values and paints these as
 * tiles in a folder of the job's own. createwaveformimages first feeds the whole file to
 * WaveformAnalyzer, because painting needs the overall maximum, and then works tile by tile.
 * Progress, finished tiles and errors go out as notifications through the main run loop.
 * Cancelling is polled between steps and silences notices not yet delivered.
 */
#include "importexport/trim/WaveformRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/trim/WaveformAnalyzer.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"

namespace tarvo {

namespace N = ImportExportNotifications;

namespace {

constexpr size_t kReadFrames = 4096;
std::atomic<unsigned> jobCounter{0};

int16_t toPcm16(float f) {
  // 1.0 scales to 32768, one more than int16_t holds, so it is clamped to 32767; -1.0 fits
  // exactly.
  const long v = std::lround(static_cast<double>(f) * 32768.0);
  return static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
}

}  // namespace

std::shared_ptr<WaveformRender> WaveformRender::create(const std::string& parentFolder, int scale) {
  // No parent (no scratch folder): no folder, and no tile is written.
  const std::string folder =
      parentFolder.empty() ? std::string() : parentFolder + "/job" + std::to_string(++jobCounter);
  if (!folder.empty()) {
    // The counter starts again with each process, so an earlier run may have left a folder of the
    // same name; its old tiles must go before new ones are written.
    OwnEntries::remove(folder);
    AppPaths::makeFolders(folder);
  }
  return std::shared_ptr<WaveformRender>(new WaveformRender(folder, scale > 0 ? scale : 1));
}

std::string WaveformRender::tilePath(int i) const {
  if (folder_.empty()) return {};
  return folder_ + "/waveform" + std::to_string(i) + (scale_ == 2 ? "@2x" : "") + ".png";
}

void WaveformRender::start(const std::string& path, float duration) {
  // The captured pointer keeps the object alive until the job returns, even if its owner lets go.
  // shared_from_this needs an object already held by a shared_ptr, as create returns it.
  DispatchQueue::global().async(
      [self = shared_from_this(), path, duration] { self->createwaveformimages(path, duration); });
}

void WaveformRender::post(const char* name, Value object) {
  if (cancelled()) return;
  // Cancelling can happen while the call waits in the queue, hence the second test inside. Only
  // the pointer `name` is captured, so its text must live until the call runs.
  RunLoop::main().performOnMain([self = shared_from_this(), name, object = std::move(object)] {
    if (!self->cancelled()) NotificationCenter::defaultCenter().post(name, object);
  });
}

void WaveformRender::progress(const char* action, int percent) {
  Value v = Value::dictionary();
  v.set("action", action);
  v.set("value", percent);
  post(N::kPopupImporttrimWaveformProgress, std::move(v));
}

void WaveformRender::createwaveformimages(const std::string& path, float duration) {
  if (cancelled()) return;
  AudioDecoder decoder;
  const bool opened = decoder.open(path, AudioDecoder::kNative, AudioDecoder::kNative);
  progress_ = 0;
  progress("analyzing", 0);
  if (!opened) {
    post(N::kPopupImporttrimWaveformError);
    return;
  }
  const int sr = decoder.rate() > 0 ? decoder.rate() : 44100;
  const int ch = decoder.channels() > 0 ? decoder.channels() : 2;
  const long durSec = decoder.duration() > 0 ? static_cast<long>(decoder.duration()) : 0;
  WaveformAnalyzer analyzer(ch, WaveformAnalyzer::samplesPerValue(sr, duration, scale_));

  std::vector<float> decoded(kReadFrames * static_cast<size_t>(ch));
  std::vector<int16_t> pcm(decoded.size());
  for (;;) {
    const long got = decoder.read(decoded.data(), kReadFrames);
    if (got < 0) {
      post(N::kPopupImporttrimWaveformError);
      return;
    }
    if (got == 0) break;
    const size_t samples = static_cast<size_t>(got) * static_cast<size_t>(ch);
    for (size_t i = 0; i < samples; ++i) pcm[i] = toPcm16(decoded[i]);
    analyzer.feed(pcm.data(), static_cast<size_t>(got));
    // durSec is in whole seconds, so a file shorter than one second reports no analyzing steps and
    // never divides by zero. With 3 of 8 seconds read, 37.5 rounds to 38; a notice goes out only
    // when the percentage changes.
    if (durSec > 0) {
      const long seconds = static_cast<long>(decoder.framesRead() / static_cast<uint64_t>(sr));
      const int pct = static_cast<int>(std::lround(static_cast<float>(seconds) / durSec * 100.0f));
      if (pct != progress_) {
        progress_ = pct;
        progress("analyzing", pct);
      }
    }
    // Tested after each block, so a cancelled job decodes at most the block in hand.
    if (cancelled()) return;
  }

  const std::vector<float>& values = analyzer.values();
  layout_ = WaveformTileLayout::make(values.size(), scale_);
  progress_ = 0;
  progress("rendering", 0);
  const int T = layout_.valuesPerTile;
  for (int i = 0; i < layout_.imgcount; ++i) {
    if (cancelled()) return;
    const int base = layout_.firstValue(i);
    // This loop only reports progress; the painting follows it. The percentage runs over the first
    // three tiles, after which the strip is displayed: with T at 200, value 300 is 50 percent, and
    // later tiles report nothing.
    for (int j = 0; j < layout_.valuesIn(i) && base + j < 3 * T; ++j) {
      const int pct = static_cast<int>(std::lround(static_cast<float>(base + j) / (3.0f * T) * 100.0f));
      if (pct != progress_) {
        progress_ = pct;
        progress("rendering", pct);
      }
    }
    WaveformTilePainter::paint(values, analyzer.maximum(), layout_, i, tilePath(i));
    if (cancelled()) return;
    post(N::kPopupImporttrimWaveformUpdate);
    if (i == 2) post(N::kPopupImporttrimWaveformDisplay);
  }
  // With two tiles or fewer the loop never reaches index 2, so the display notice is sent here,
  // also when there are no tiles at all.
  if (layout_.imgcount <= 2) post(N::kPopupImporttrimWaveformDisplay);
}

}  // namespace tarvo
