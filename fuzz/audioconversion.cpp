// Fuzz target for the import's decoding and conversion: any bytes, as a file,
// must be refused or converted into at most 3 s of 44.1 kHz mono CAF, with or
// without a trim window, and never leave a part file behind.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/TempFolder.h"
#include "importexport/conversion/SampleConversion.h"
#include "platform/audio/AudioDecoder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The input's file and the conversion's, in a folder removed at exit.
const std::string& folder() {
  static const tarvo::testing::TempFolder scratch("tarvo-fuzz");
  return scratch.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = folder() + "/input";
  const std::string part = folder() + "/sample.part";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The first bytes choose a window; the whole input is the file.
  std::optional<tarvo::TrimWindow> window;
  if (size >= 8 && (data[0] & 1)) {
    tarvo::TrimWindow w;
    std::memcpy(&w.starttime, data, 4);
    std::memcpy(&w.endtime, data + 4, 4);
    window = w;
  }
  if (tarvo::SampleConversion::writePart(input, part, window, nullptr)) {
    tarvo::AudioDecoder check1;
    check(check1.open(part, tarvo::AudioDecoder::kNative, tarvo::AudioDecoder::kNative));
    check(check1.rate() == 44100 && check1.channels() == 1);
    std::vector<float> out;
    check1.readAll(out, 200000);
    check(out.size() <= 132300);
    std::filesystem::remove(part);
  } else {
    check(!std::filesystem::exists(part));
  }
  // Native decoding of the same bytes stays finite and in range.
  tarvo::AudioDecoder d;
  if (d.open(input, tarvo::AudioDecoder::kNative, 2)) {
    std::vector<float> out;
    d.readAll(out, 44100);
    for (float v : out) check(v >= -1.0f && v <= 1.0f);
  }
  return 0;
}
