// Fitting a WAVE header to the frames its file holds: a stale or overlong
// data size, a partial last frame, a chunk before the data, a header that is
// already right, and files that are not WAVE.
#include "importexport/recording/WaveHeaderRepair.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void set32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 16-bit stereo WAVE whose data chunk announces `declared` bytes and is
// followed by `written` bytes; `extra` puts a 5-byte chunk (and its pad byte)
// before the format chunk.
Bytes wave(uint32_t declared, uint32_t written, bool extra) {
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(b, 0);
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  if (extra) {
    b.insert(b.end(), {'L', 'I', 'S', 'T'});
    put32(b, 5);
    b.insert(b.end(), {'a', 'b', 'c', 'd', 'e', 0});
  }
  b.insert(b.end(), {'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, 2);
  put32(b, 44100);
  put32(b, 44100 * 4);
  put16(b, 4);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, declared);
  set32(b, 4, uint32_t(b.size()) - 8 + declared);
  for (uint32_t i = 0; i < written; ++i) b.push_back(static_cast<unsigned char>(i * 7));
  return b;
}

struct WaveHeaderRepairTest : ::testing::Test {
  std::string path = (fs::temp_directory_path() / ("tarvo_wave_repair_" + std::to_string(getpid()) + ".wav")).string();
  void TearDown() override { fs::remove(path); }
  void write(const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  Bytes read() const {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  sf_count_t frames() const {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.frames;
  }
};

TEST_F(WaveHeaderRepairTest, TheHeaderAnnouncesEveryWholeFrameOnDisk) {
  struct Case {
    const char* name;
    uint32_t declared, written;
    bool extra;
    uint32_t data;  // the data size afterwards, also what the file keeps after its header
  };
  for (const Case& c : {Case{"stale after a kill", 400, 1000, false, 1000},
                        {"a partial last frame", 0, 1002, false, 1000},
                        {"an announced size beyond the end", 4000, 1000, false, 1000},
                        {"a chunk before the format", 400, 1003, true, 1000},
                        {"already right", 1000, 1000, false, 1000},
                        {"no data yet", 0, 3, false, 0}}) {
    const Bytes before = wave(c.declared, c.written, c.extra);
    const size_t header = before.size() - c.written;
    write(before);
    ASSERT_TRUE(WaveHeaderRepair::fitToFile(path)) << c.name;
    // The same bytes, cut after the last whole frame, with both sizes set.
    Bytes expected(before.begin(), before.begin() + std::ptrdiff_t(header + c.data));
    set32(expected, 4, uint32_t(header) - 8 + c.data);
    set32(expected, header - 4, c.data);
    EXPECT_TRUE(read() == expected) << c.name;
    EXPECT_EQ(frames(), sf_count_t(c.data / 4)) << c.name;
  }
}

TEST_F(WaveHeaderRepairTest, WhatIsNotAWaveWithItsFormatIsLeftAsItWas) {
  Bytes noFormat = {'R', 'I', 'F', 'F'};
  put32(noFormat, 12);
  noFormat.insert(noFormat.end(), {'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0, 1, 2, 3, 4});
  const Bytes text(100, 'x');
  for (const Bytes& b : {noFormat, text}) {
    write(b);
    EXPECT_FALSE(WaveHeaderRepair::fitToFile(path));
    EXPECT_TRUE(read() == b);
  }
  EXPECT_FALSE(WaveHeaderRepair::fitToFile(path + ".missing"));
}

}  // namespace
