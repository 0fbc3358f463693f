/*
 * Builds small QuickTime files in memory, atom by atom, and checks what QuickTimeExtractor makes
 * of them: the payload of the data atom in the destination, or an error code. The helpers write
 * the size fields themselves, so a case can state a size that does not match its bytes. The
 * destination is checked after failures too, both for partial output and for a file that was
 * already there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "importexport/medialibrary/QuickTimeExtractor.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian, as QuickTime sizes are stored: 18 becomes 0, 0, 0, 18. Bits above the low 32 are
// dropped.
void put32(Bytes& b, uint64_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put64(Bytes& b, uint64_t v) {
  for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// An atom whose size field is `sizeField` (the real length when -1).
Bytes atom(const char* type, const Bytes& payload, int64_t sizeField = -1) {
  Bytes b;
  // The size counts the 8-byte header too, so 10 bytes of payload give 18. An explicit 0 is
  // written as it is and means that the atom runs to the end of the file.
  put32(b, sizeField < 0 ? payload.size() + 8 : static_cast<uint64_t>(sizeField));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
// A 32-bit size of 1 says that the real size follows the type as 64 bits. The header then has 16
// bytes, so 10 bytes of payload give 26.
Bytes largeAtom(const char* type, const Bytes& payload) {
  Bytes b;
  put32(b, 1);
  b.insert(b.end(), type, type + 4);
  put64(b, payload.size() + 16);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes payloadOf(size_t n) {
  Bytes b(n);
  // The pattern 3, 10, 17 and so on repeats only after 256 bytes, so data shifted by less than
  // that shows up in the comparison.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

struct Case {
  const char* name;
  Bytes movie;
  int code;
  Bytes expected;  // the destination's bytes when code is kOk
};

TEST(QuickTimeExtractorTest, TableOfLayouts) {
  const Bytes ftyp = atom("ftyp", {'q', 't', ' ', ' ', 0, 0, 0, 0});
  const Bytes data = payloadOf(250000);  // spans several chunks
  const Bytes small = payloadOf(10);
  // An atom of size 0 before the data takes in the rest of the file, so the mdat after it does not
  // count. A size of 4 is smaller than the 8-byte header and cannot be stepped over.
  std::vector<Case> cases = {
      {"padding atom before data",
       cat({ftyp, atom("free", payloadOf(0)), atom("wide", {}), atom("mdat", data)}), QuickTimeExtractor::kOk,
       data},
      {"data right after ftyp", cat({ftyp, atom("mdat", data), atom("moov", small)}), QuickTimeExtractor::kOk,
       data},
      {"empty data atom", cat({ftyp, atom("mdat", {})}), QuickTimeExtractor::kOk, {}},
      {"64-bit data size", cat({ftyp, largeAtom("mdat", data)}), QuickTimeExtractor::kOk, data},
      {"64-bit skip", cat({largeAtom("ftyp", small), atom("mdat", small)}), QuickTimeExtractor::kOk, small},
      {"data size 0 runs to the end", cat({ftyp, atom("mdat", data, 0)}), QuickTimeExtractor::kOk, data},
      {"no data atom", cat({ftyp, atom("moov", small)}), QuickTimeExtractor::kMalformed, {}},
      {"empty file", {}, QuickTimeExtractor::kMalformed, {}},
      {"size 0 before the data",
       cat({ftyp, atom("moov", small, 0), atom("mdat", small)}),
       QuickTimeExtractor::kMalformed,
       {}},
      {"size 4", cat({ftyp, atom("free", {}, 4), atom("mdat", small)}), QuickTimeExtractor::kMalformed, {}},
      {"data size 4", cat({ftyp, atom("mdat", small, 4)}), QuickTimeExtractor::kMalformed, {}},
      {"64-bit size below its header",
       [] {
         Bytes b;
         put32(b, 1);
         b.insert(b.end(), {'f', 'r', 'e', 'e'});
         // A 64-bit header alone takes 16 bytes, so 9 is too small.
         put64(b, 9);
         return b;
       }(),
       QuickTimeExtractor::kMalformed,
       {}},
      {"64-bit size past any file",
       [] {
         Bytes b;
         put32(b, 1);
         b.insert(b.end(), {'f', 'r', 'e', 'e'});
         // Added to a file position, this largest value would wrap around to a small one.
         put64(b, ~uint64_t{0});
         return b;
       }(),
       QuickTimeExtractor::kMalformed,
       {}},
      {"truncated header", Bytes{0, 0, 0}, QuickTimeExtractor::kMalformed, {}},
      {"truncated data",
       [&] {
         Bytes b = cat({ftyp, atom("mdat", data)});
         // The header still promises 250000 bytes of data while only 249000 are left.
         b.resize(b.size() - 1000);
         return b;
       }(),
       QuickTimeExtractor::kMalformed,
       {}},
  };
  testing::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string movie = dir.file("in.mov"), dest = dir.file("out.wav");
    testing::writeBytes(movie, c.movie);
    // An earlier case may have left its output, which would look like a partial file in a failing
    // case.
    std::filesystem::remove(dest);
    EXPECT_EQ(QuickTimeExtractor::extract(movie, dest), c.code);
    if (c.code == QuickTimeExtractor::kOk) {
      Bytes got;
      // For an empty result a false return is accepted; `got` is still compared below.
      ASSERT_TRUE(BoundedFile::readAll(dest, 1 << 30, got) || c.expected.empty());
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dest)) << "a failed extraction leaves no partial output";
    }
  }
}

// A movie refused before anything is written leaves the destination as it was:
// only what the extraction itself began writing is its to remove.
TEST(QuickTimeExtractorTest, ARefusalBeforeWritingLeavesTheDestinationAlone) {
  testing::TempFolder dir;
  testing::writeBytes(dir.file("in.mov"), Bytes{0, 0, 0});
  testing::writeBytes(dir.file("out.wav"), {'m', 'i', 'n', 'e'});
  EXPECT_EQ(QuickTimeExtractor::extract(dir.file("in.mov"), dir.file("out.wav")),
            QuickTimeExtractor::kMalformed);
  Bytes got;
  ASSERT_TRUE(BoundedFile::readAll(dir.file("out.wav"), 1 << 10, got));
  EXPECT_EQ(got, (Bytes{'m', 'i', 'n', 'e'}));
}

TEST(QuickTimeExtractorTest, MissingMovieAndUnwritableDestination) {
  testing::TempFolder dir;
  EXPECT_EQ(QuickTimeExtractor::extract(dir.file("absent.mov"), dir.file("out")),
            QuickTimeExtractor::kMovieUnreadable);
  EXPECT_EQ(QuickTimeExtractor::extract(dir.path(), dir.file("out")), QuickTimeExtractor::kMovieUnreadable);
  // A valid movie, so that only the missing folder can cause the failure.
  testing::writeBytes(dir.file("in.mov"), atom("mdat", payloadOf(5)));
  EXPECT_EQ(QuickTimeExtractor::extract(dir.file("in.mov"), dir.file("no/such/folder/out")),
            QuickTimeExtractor::kDestinationUnwritable);
}

}  // namespace
}  // namespace tarvo
