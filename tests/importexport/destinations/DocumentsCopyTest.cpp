// Copies into the Documents folder never replace what is there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "importexport/destinations/DocumentsCopy.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are; a file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct DocumentsCopyTest : ::testing::Test {
  // The process id keeps the folders of test programs running side by side apart.
  fs::path dir = fs::temp_directory_path() / ("tarvo_docs_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "Documents");
    // The length is given because the text holds a NUL: 9 characters of "m4a bytes" and 3 control
    // bytes make 12, where a plain literal would stop at 9.
    std::ofstream(dir / "session.m4a", std::ios::binary) << std::string("m4a bytes\0\1\2", 12);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(DocumentsCopyTest, ClashesGetANumberAndNothingIsReplaced) {
  const std::string docs = (dir / "Documents").string();
  std::ofstream(dir / "Documents" / "Tarvo_12-01 10-00-00.m4a") << "the user's own file";
  const std::string a = DocumentsCopy::copy((dir / "session.m4a").string(), docs, "Tarvo_12-01 10-00-00.m4a");
  const std::string b = DocumentsCopy::copy((dir / "session.m4a").string(), docs, "Tarvo_12-01 10-00-00.m4a");
  // The plain name is taken by the user's file, so numbering starts at 2, and the next copy finds
  // (2) taken as well.
  EXPECT_EQ(a, docs + "/Tarvo_12-01 10-00-00 (2).m4a");
  EXPECT_EQ(b, docs + "/Tarvo_12-01 10-00-00 (3).m4a");
  EXPECT_EQ(slurp(dir / "Documents" / "Tarvo_12-01 10-00-00.m4a"), "the user's own file");
  EXPECT_EQ(slurp(a), slurp(dir / "session.m4a"));
  EXPECT_EQ(slurp(b), slurp(dir / "session.m4a"));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(docs)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);  // no temporary left
}

TEST_F(DocumentsCopyTest, FailuresWriteNothing) {
  const std::string docs = (dir / "Documents").string();
  EXPECT_EQ(DocumentsCopy::copy((dir / "missing.wav").string(), docs, "x.wav"), "");
  EXPECT_EQ(DocumentsCopy::copy((dir / "session.m4a").string(), (dir / "nofolder").string(), "x.wav"), "");
  // A name that climbs out of the folder is refused like a missing source or a missing folder.
  EXPECT_EQ(DocumentsCopy::copy((dir / "session.m4a").string(), docs, "../x.wav"), "");
  EXPECT_TRUE(fs::is_empty(docs));
}

TEST(DocumentsCopyNames, Numbered) {
  // Number 1 leaves the name alone. Higher numbers go before the extension, and a leading dot
  // starts a name, not an extension, so ".wav" gets its number at the end.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"a.wav", 1, "a.wav"}, {"a.wav", 2, "a (2).wav"}, {"a", 3, "a (3)"}, {".wav", 2, ".wav (2)"}};
  for (const auto& [name, n, expected] : cases) EXPECT_EQ(DocumentsCopy::numbered(name, n), expected);
}

}  // namespace
