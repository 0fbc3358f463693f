// Byte layout of the Session's stored records.
#include <gtest/gtest.h>

#include <cstring>

#include "audioengine/session/Session.h"

namespace {

// Pins where values sit inside the byte blobs that a Session hands out for its patterns,
// signatures and song. The tests set values on a fresh Session, take a blob and read it back
// through two memcpy helpers, which accept unaligned offsets and use the machine's own byte order.
// A pattern takes 10248 bytes: 40 rows of 32 events of 8 bytes, then two int32 counts.
int32_t int32At(const std::vector<uint8_t>& b, size_t off) {
  int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
float floatAt(const std::vector<uint8_t>& b, size_t off) {
  float v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

TEST(SessionRecords, BlobSizes) {
  Session s("x");
  EXPECT_EQ(s.patternsBytes().size(), 461160u);
  EXPECT_EQ(s.signaturesBytes().size(), 360u);
  EXPECT_EQ(s.songBytes().size(), 8192u);
}

struct StepOffset {
  int pattern, row, step;
  size_t eventOffset;
};

TEST(SessionRecords, StepOffsets) {
  // An event starts at pattern * 10248 + row * 256 + step * 8, so {2, 3, 5} gives 20496 + 768 + 40
  // = 21304. The last event starts 16 bytes before the end, because the two counts follow it.
  const StepOffset cases[] = {
      {0, 0, 0, 0}, {2, 3, 5, 21304}, {0, 1, 0, 256}, {1, 0, 0, 10248}, {44, 39, 31, 461160 - 8 - 8},
  };
  for (const auto& c : cases) {
    Session s("x");
    s.setStepEvent(c.step, c.pattern, c.row, true, 0.25f);
    auto b = s.patternsBytes();
    SCOPED_TRACE(c.eventOffset);
    EXPECT_EQ(b[c.eventOffset], 1);
    EXPECT_EQ(b[c.eventOffset + 1], 0);
    EXPECT_EQ(b[c.eventOffset + 2], 0);
    EXPECT_EQ(b[c.eventOffset + 3], 0);
    EXPECT_FLOAT_EQ(floatAt(b, c.eventOffset + 4), 0.25f);
  }
}

struct IntOffset {
  const char* what;
  int index, value;
  size_t offset;
};

TEST(SessionRecords, CountAndSongOffsets) {
  const IntOffset stepCounts[] = {{"stepCount 44", 44, 8, 461156}, {"stepCount 0", 0, 32, 10244}};
  for (const auto& c : stepCounts) {
    Session s("x");
    s.setPatternStepCount(c.index, c.value);
    EXPECT_EQ(int32At(s.patternsBytes(), c.offset), c.value) << c.what;
  }
  Session s("x");
  s.setPatternPageCount(3, 7);
  EXPECT_EQ(int32At(s.patternsBytes(), 3 * 10248 + 10240), 7);

  s.initSong();
  for (int i = 0; i < 1024; ++i) s.addSongPattern(i % 45);
  auto song = s.songBytes();
  // A song entry is 8 bytes, repeat first and pattern second, so entry 1023 starts at 8184 and
  // holds pattern 33.
  EXPECT_EQ(int32At(song, 8188), 1023 % 45);
  EXPECT_EQ(int32At(song, 8184), 1);  // repeat of entry 1023

  s.setSignatureTimeUnit(8, 44);
  EXPECT_EQ(int32At(s.signaturesBytes(), 356), 8);
}

TEST(SessionRecords, NewDocumentContents) {
  Session s("x");
  auto b = s.patternsBytes();
  for (int p : {0, 44}) {
    const size_t base = p * 10248;
    // Default accents differ by row: 1 here on row 29, but 0 on row 30.
    EXPECT_FLOAT_EQ(floatAt(b, base + 29 * 256 + 31 * 8 + 4), 1.0f);
    EXPECT_FLOAT_EQ(floatAt(b, base + 30 * 256 + 4), 0.0f);
    EXPECT_EQ(int32At(b, base + 10240), 0);
    EXPECT_EQ(int32At(b, base + 10244), 16);
  }
  // 10248 is a multiple of 8, so this stride stays on event starts from one pattern to the next.
  for (size_t off = 0; off < b.size(); off += 8) ASSERT_EQ(b[off + 1] | b[off + 2] | b[off + 3], 0) << off;
  auto sig = s.signaturesBytes();
  EXPECT_EQ(int32At(sig, 0), 4);
  EXPECT_EQ(int32At(sig, 356), 4);
  EXPECT_EQ(s.getSongCount(), 1);
  EXPECT_EQ(int32At(s.songBytes(), 0), 1);
  EXPECT_EQ(int32At(s.songBytes(), 4), 0);
}

}  // namespace
