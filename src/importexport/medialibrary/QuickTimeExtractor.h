// Copies the payload of a QuickTime movie's data atom ("mdat") into a file of
// its own: the bare audio stream a stream-copied movie carries.
//
// The movie is a sequence of atoms, each a 4-byte big-endian size counting
// its header and a 4-character type. A size of 1 means a 64-bit size follows
// the type; a size of 0 means the atom runs to the end of the file (only a
// data atom may do so, nothing could follow it). Any other size below the
// header's length, a short read, or the end of the file before a data atom is
// error 111, and the destination is removed. The payload is copied in chunks
// of 102,400 bytes, so memory stays bounded for movies of any length.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace tarvo {

class QuickTimeExtractor {
 public:
  static constexpr int kOk = 0;
  static constexpr int kMovieUnreadable = 109;
  static constexpr int kDestinationUnwritable = 110;
  static constexpr int kMalformed = 111;
  static constexpr size_t kChunkBytes = 102400;

  // Extracts `moviePath`'s data atom into `destinationPath` (created or
  // truncated). Returns kOk or one of the codes; on any error the destination
  // does not exist afterwards.
  static int extract(const std::string& moviePath, const std::string& destinationPath);

  // The same over open streams: `openDestination` is asked for the output
  // stream once the data atom is found (nullptr: kDestinationUnwritable).
  static int extract(std::FILE* movie, const std::function<std::FILE*()>& openDestination);
};

}  // namespace tarvo
