// The built bundle holds six samples for every built-in kit and the metronome,
// each a CAF file of 16-bit mono linear PCM at 44.1 kHz, at most 3 s long and
// audible. The files are read with a small CAF parser of their own, so the
// check does not lean on the audio loader it feeds. (How the melodic samples are
// tuned is checked with the generator's tests.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KitTestSupport.h"

namespace {

struct CafInfo {
  bool ok = false;
  std::string error;
  double sampleRate = 0;
  uint32_t formatId = 0, formatFlags = 0, bytesPerPacket = 0, framesPerPacket = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

uint64_t be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

CafInfo readCaf(const std::string& path) {
  CafInfo info;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> b(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (b.size() < 8 || std::memcmp(b.data(), "caff", 4) != 0 || be(&b[4], 2) != 1) {
    info.error = "not a CAF file";
    return info;
  }
  bool haveDesc = false, haveData = false;
  size_t pos = 8;
  while (pos + 12 <= b.size()) {
    std::string type(reinterpret_cast<const char*>(&b[pos]), 4);
    int64_t size = static_cast<int64_t>(be(&b[pos + 4], 8));
    pos += 12;
    if (size < 0 || static_cast<uint64_t>(size) > b.size() - pos) size = static_cast<int64_t>(b.size() - pos);
    const uint8_t* c = &b[pos];
    if (type == "desc" && size >= 32) {
      uint64_t rateBits = be(c, 8);
      std::memcpy(&info.sampleRate, &rateBits, 8);
      info.formatId = static_cast<uint32_t>(be(c + 8, 4));
      info.formatFlags = static_cast<uint32_t>(be(c + 12, 4));
      info.bytesPerPacket = static_cast<uint32_t>(be(c + 16, 4));
      info.framesPerPacket = static_cast<uint32_t>(be(c + 20, 4));
      info.channels = static_cast<uint32_t>(be(c + 24, 4));
      info.bits = static_cast<uint32_t>(be(c + 28, 4));
      haveDesc = true;
    } else if (type == "data" && size >= 4) {
      // Copied in one go, then put into host order (the file states its byte order).
      const bool little = info.formatFlags & 2;
      info.samples.resize(static_cast<size_t>((size - 4) / 2));
      std::memcpy(info.samples.data(), c + 4, info.samples.size() * 2);
      const uint16_t probe = 1;
      const bool hostLittle = *reinterpret_cast<const uint8_t*>(&probe) == 1;
      if (little != hostLittle) {
        for (int16_t& v : info.samples) v = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v)));
      }
      haveData = true;
    }
    pos += static_cast<size_t>(size);
  }
  info.ok = haveDesc && haveData;
  if (!info.ok) info.error = "missing desc or data chunk";
  return info;
}

// Each bundle file is parsed once for all the tests below.
const CafInfo& bundleSample(const std::string& name) {
  static std::map<std::string, CafInfo> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    it = cache.emplace(name, readCaf(std::string(TARVO_BUILD_RESOURCES) + "/" + name + ".caf")).first;
  }
  return it->second;
}

void checkSample(const std::string& name) {
  SCOPED_TRACE(name);
  const CafInfo& caf = bundleSample(name);
  ASSERT_TRUE(caf.ok) << caf.error;
  EXPECT_EQ(caf.sampleRate, 44100.0);
  EXPECT_EQ(caf.formatId, 0x6c70636du);  // 'lpcm'
  EXPECT_EQ(caf.formatFlags & 1u, 0u);   // integer samples
  EXPECT_EQ(caf.channels, 1u);
  EXPECT_EQ(caf.bits, 16u);
  EXPECT_EQ(caf.bytesPerPacket, 2u);
  EXPECT_EQ(caf.framesPerPacket, 1u);
  ASSERT_FALSE(caf.samples.empty());
  EXPECT_LE(caf.samples.size(), 3u * 44100u);
  int peak = 0;
  for (int16_t s : caf.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 32768 / 4) << "too quiet";
  // No silence in front: the sound starts within the first 10 ms.
  size_t onset = 0;
  while (onset < caf.samples.size() && std::abs(static_cast<int>(caf.samples[onset])) < 33) ++onset;
  EXPECT_LT(onset, 441u);
  // The end is faded, so stopping there does not click.
  EXPECT_LT(std::abs(static_cast<int>(caf.samples.back())), 33);
}

using KitSamplesTest = KitFixture;

TEST_F(KitSamplesTest, EveryBuiltinKitHasSixSamplesInTheBundle) {
  MKitManager& m = MKitManager::instance();
  ASSERT_EQ(m.getkitscount(), MKitManager::builtinKitsCount);
  for (int kit = 0; kit < MKitManager::builtinKitsCount; ++kit) {
    for (int n = 1; n <= 6; ++n) checkSample(m.getkitsrefatindex(kit) + "_" + std::to_string(n));
  }
}

TEST_F(KitSamplesTest, MetronomeIsInTheBundle) {
  checkSample("metronome");
}

}  // namespace
