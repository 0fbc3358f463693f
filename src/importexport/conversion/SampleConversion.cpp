/*
 * Pulls short blocks from a decoder and pushes them to a CAF writer until the input ends or the
 * frame limit is reached. A trim window first goes through windowMs, which turns it into whole
 * milliseconds or refuses it, and the result sets the decoder's range. Once the writer is open, a
 * failing step only clears a flag, so that closing, syncing and removing a bad part happen in one
 * place at the end.
 */
#include "importexport/conversion/SampleConversion.h"

#include <unistd.h>

#include <cmath>
#include <vector>

#include "importexport/files/FileOps.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/foundation/OwnEntries.h"

namespace tarvo {

// Both ends are rounded before subtracting, so the length can vanish: 1.0001 s to 1.0004 s gives
// 1000 and 1000, length 0, and is refused although the end lies after the start.
std::optional<WindowMs> SampleConversion::windowMs(const TrimWindow& window) {
  const double start = static_cast<double>(window.starttime);
  const double end = static_cast<double>(window.endtime);
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end <= start) return std::nullopt;
  // Keeps the rounded milliseconds within a 32-bit long as well; lround has no defined result for
  // a value that does not fit.
  if (end * 1000.0 > 2e9) return std::nullopt;
  WindowMs ms;
  ms.start = std::lround(start * 1000.0);
  ms.duration = std::lround(end * 1000.0) - ms.start;
  if (ms.duration > kMaxMilliseconds) ms.duration = kMaxMilliseconds;
  if (ms.duration <= 0) return std::nullopt;
  return ms;
}

bool SampleConversion::writePart(const std::string& input, const std::string& part,
                                 const std::optional<TrimWindow>& window, std::string* error) {
  WindowMs range{0, kMaxMilliseconds};
  if (window) {
    auto ms = windowMs(*window);
    if (!ms) {
      if (error) *error = "refused trim window";
      return false;
    }
    range = *ms;
  }
  AudioDecoder decoder;
  if (!decoder.open(input, 44100, 1, error)) return false;
  if (!decoder.setRange(range.start / 1000.0, range.duration / 1000.0)) {
    if (error) *error = "cannot reach the window's start";
    return false;
  }
  AudioFileWriter writer;
  if (!writer.open(part, AudioFileWriter::Type::CAF, error, 1)) return false;
  std::vector<float> buf(4096);
  long total = 0;
  bool ok = true;
  for (;;) {
    const long n = decoder.read(buf.data(), buf.size());
    if (n < 0) {
      ok = false;
      if (error) *error = "decoding failed";
      break;
    }
    if (n == 0) break;
    // The last block is cut to what is left: after 32 full blocks of 4096 (131,072 frames) only
    // 1,228 more are taken.
    const long take = std::min(n, kMaxFrames - total);
    if (take > 0 && !writer.appendInterleaved(buf.data(), static_cast<uint32_t>(take))) {
      ok = false;
      if (error) *error = "writing the sample failed";
      break;
    }
    total += take;
    if (total >= kMaxFrames) break;
  }
  // The writer is closed on failure too, but an earlier error keeps its own message.
  if (!writer.close() && ok) {
    ok = false;
    if (error) *error = "finishing the sample failed";
  }
  if (ok && total == 0) {
    ok = false;
    if (error) *error = "no audio";
  }
  if (ok && !FileOps::current().syncFile(part, error)) ok = false;
  if (!ok) OwnEntries::remove(part);
  return ok;
}

}  // namespace tarvo
