// An atomic write through a symbolic link that leads nowhere says so and
// leaves the link, and everything around it, as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "TestFiles.h"
#include "platform/foundation/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

struct BrokenLink {
  const char* what;
  // Makes the links in `dir`; "file" is the one written.
  std::function<void(const std::string& dir)> make;
  const char* errorSays;
};

std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFileTest, AWriteThroughALinkThatLeadsNowhereFailsAndLeavesTheLink) {
  const BrokenLink cases[] = {
      {"a link to a missing file",
       [](const std::string& dir) { fs::create_symlink(dir + "/missing", dir + "/file"); }, "does not exist"},
      {"a chain that ends at a missing file",
       [](const std::string& dir) {
         fs::create_symlink("missing", dir + "/hop");
         fs::create_symlink(dir + "/hop", dir + "/file");
       },
       "does not exist"},
      {"a link into a missing folder",
       [](const std::string& dir) { fs::create_symlink(dir + "/nofolder/file", dir + "/file"); }, "does not exist"},
      {"two links that lead to each other",
       [](const std::string& dir) {
         fs::create_symlink("file", dir + "/hop");
         fs::create_symlink("hop", dir + "/file");
       },
       "leads back to itself"},
  };
  for (const BrokenLink& c : cases) {
    SCOPED_TRACE(c.what);
    tarvo::testing::TempFolder dir;
    c.make(dir.path());
    const std::vector<std::string> before = entriesOf(dir.path());
    const fs::path link = fs::read_symlink(dir.file("file"));
    std::string error;
    EXPECT_FALSE(tarvo::AtomicFile::write(dir.file("file"), std::vector<uint8_t>{'n', 'e', 'w'}, &error));
    EXPECT_NE(error.find(c.errorSays), std::string::npos) << error;
    EXPECT_NE(error.find(dir.file("file")), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("file")));
    EXPECT_EQ(fs::read_symlink(dir.file("file")), link);
    EXPECT_EQ(entriesOf(dir.path()), before);
  }
}

}  // namespace
