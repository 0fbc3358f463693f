/*
 * Walks a movie's top-level atoms, seeking past each until the data atom, then streams that atom's
 * payload to the output. The path version opens the files and cleans up; the stream version does
 * the parsing and opens the destination through a callback, so a movie without a data atom never
 * creates or truncates it. Only the first data atom is copied.
 */
#include "importexport/medialibrary/QuickTimeExtractor.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tarvo {

namespace {

// Shifts in one byte at a time, so the result does not depend on the machine's byte order: 00 00
// 01 02 gives 258.
uint64_t bigEndian(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

bool readExactly(std::FILE* f, unsigned char* out, size_t n) {
  return std::fread(out, 1, n, f) == n;
}

// Copies `remaining` bytes, or everything up to the end when toEnd is set.
int copyPayload(std::FILE* movie, std::FILE* out, uint64_t remaining, bool toEnd) {
  // A 250,000 byte payload is copied as 102,400, 102,400 and 45,200 bytes.
  std::vector<unsigned char> chunk(QuickTimeExtractor::kChunkBytes);
  for (;;) {
    size_t want = chunk.size();
    if (!toEnd) {
      if (remaining == 0) return QuickTimeExtractor::kOk;
      if (remaining < want) want = static_cast<size_t>(remaining);
    }
    const size_t got = std::fread(chunk.data(), 1, want, movie);
    // A short read is an error when the length is known. When copying to the end it is the normal
    // finish, unless the stream reports a read error.
    if (got != want) {
      if (!toEnd || std::ferror(movie)) return QuickTimeExtractor::kMalformed;
    }
    if (got > 0 && std::fwrite(chunk.data(), 1, got, out) != got)
      return QuickTimeExtractor::kDestinationUnwritable;
    // If the data ends exactly on a chunk boundary, the next read returns 0 bytes and finishes
    // here.
    if (toEnd && got < want) return QuickTimeExtractor::kOk;
    remaining -= got;
  }
}

}  // namespace

int QuickTimeExtractor::extract(std::FILE* movie, const std::function<std::FILE*()>& openDestination) {
  if (!movie) return kMovieUnreadable;
  for (;;) {
    unsigned char header[8];
    if (!readExactly(movie, header, sizeof header)) return kMalformed;
    uint64_t size = bigEndian(header, 4);
    uint64_t headerBytes = 8;
    const bool isData = std::memcmp(header + 4, "mdat", 4) == 0;
    if (size == 1) {
      unsigned char large[8];
      if (!readExactly(movie, large, sizeof large)) return kMalformed;
      size = bigEndian(large, 8);
      headerBytes = 16;
      // The extended size counts all 16 header bytes; a smaller one would make the subtraction
      // below wrap round to a huge length.
      if (size < headerBytes) return kMalformed;
    } else if (size == 0) {
      if (!isData) return kMalformed;
    } else if (size < headerBytes) {
      return kMalformed;
    }

    if (isData) {
      std::FILE* out = openDestination();
      if (!out) return kDestinationUnwritable;
      // For an atom of size 0 the length passed is unused, as toEnd decides. A size equal to the
      // header gives an empty output and kOk.
      int result = copyPayload(movie, out, size == 0 ? 0 : size - headerBytes, size == 0);
      // Buffered bytes may fail only when flushed, so this is checked before success is reported.
      // An earlier error is kept.
      if (std::fflush(out) != 0 && result == kOk) result = kDestinationUnwritable;
      return result;
    }

    // An ordinary 32 byte atom leaves 24 bytes to skip after its 8 byte header.
    const uint64_t skip = size - headerBytes;
    const off_t here = ftello(movie);
    // Keeps the target position within off_t. Seeking past the end of a file succeeds, so a
    // truncated atom shows up as a short header read on the next turn.
    if (here < 0 || skip > static_cast<uint64_t>(std::numeric_limits<off_t>::max() - here)) return kMalformed;
    if (fseeko(movie, static_cast<off_t>(skip), SEEK_CUR) != 0) return kMalformed;
  }
}

int QuickTimeExtractor::extract(const std::string& moviePath, const std::string& destinationPath) {
  std::FILE* movie = std::fopen(moviePath.c_str(), "rb");
  if (!movie) return kMovieUnreadable;
  struct stat st {};
  // Tests the opened file and not the path; a directory can be opened for reading on Linux and has
  // to be refused here.
  if (fstat(fileno(movie), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(movie);
    return kMovieUnreadable;
  }
  std::FILE* out = nullptr;
  // `out` is captured by reference, so afterwards it tells whether the destination was opened and
  // must be closed.
  int result = extract(movie, [&]() {
    out = std::fopen(destinationPath.c_str(), "wb");
    return out;
  });
  std::fclose(movie);
  // Closing can still report a write failure, which turns a success into kDestinationUnwritable.
  if (out && std::fclose(out) != 0 && result == kOk) result = kDestinationUnwritable;
  // Only a file this call opened for writing is its own to remove.
  if (result != kOk && out) std::remove(destinationPath.c_str());
  return result;
}

}  // namespace tarvo
