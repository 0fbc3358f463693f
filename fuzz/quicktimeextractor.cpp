// Fuzz target for the QuickTime data-atom extractor: any movie bytes end in
// success or one of its codes, and what a success writes is never longer than
// the movie itself.
#include "importexport/medialibrary/QuickTimeExtractor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* movie = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!movie) return 0;
  char* written = nullptr;
  size_t writtenSize = 0;
  std::FILE* out = nullptr;
  const int code = tarvo::QuickTimeExtractor::extract(movie, [&]() {
    out = open_memstream(&written, &writtenSize);
    return out;
  });
  std::fclose(movie);
  if (out) std::fclose(out);
  if (code != tarvo::QuickTimeExtractor::kOk && code != tarvo::QuickTimeExtractor::kMalformed &&
      code != tarvo::QuickTimeExtractor::kDestinationUnwritable)
    std::abort();
  if (code == tarvo::QuickTimeExtractor::kOk && writtenSize > size) std::abort();
  std::free(written);
  return 0;
}
