// An atomic write through a symbolic link that leads nowhere says so and
// leaves the link, and everything around it, as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "TestFiles.h"
#include "platform/foundation/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// One way for a link to lead nowhere, with a part of the message the failed write has to give.
struct BrokenLink {
  const char* what;
  // Makes the links in `dir`; "file" is the one written.
  std::function<void(const std::string& dir)> make;
  const char* errorSays;
};

// Lists everything below `dir`, sorted because directory iteration has no fixed order. Links
// appear as entries and are not followed into folders, so a temporary left behind by a failed
// write would show up as an extra name.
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
         // A relative target is resolved from the folder the link is in, so this one means
         // dir/missing. The second link has an absolute target, and the chain thus mixes both
         // kinds.
         fs::create_symlink("missing", dir + "/hop");
         fs::create_symlink(dir + "/hop", dir + "/file");
       },
       "does not exist"},
      {"a link into a missing folder",
       [](const std::string& dir) { fs::create_symlink(dir + "/nofolder/file", dir + "/file"); },
       "does not exist"},
      {"two links that lead to each other",
       [](const std::string& dir) {
         // create_symlink does not check its target, so the first link can name one that is made
         // only afterwards.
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
    // Reads the stored target without following it, which works for a broken link as well; it is
    // compared again after the write.
    const fs::path link = fs::read_symlink(dir.file("file"));
    std::string error;
    EXPECT_FALSE(tarvo::AtomicFile::write(dir.file("file"), std::vector<uint8_t>{'n', 'e', 'w'}, &error));
    EXPECT_NE(error.find(c.errorSays), std::string::npos) << error;
    // The message must name the path the caller passed, not just the missing target.
    EXPECT_NE(error.find(dir.file("file")), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("file")));
    EXPECT_EQ(fs::read_symlink(dir.file("file")), link);
    EXPECT_EQ(entriesOf(dir.path()), before);
  }
}

// A file manager's tags and comments (extended attributes of the user
// namespace) stay with a file the app replaces, as its mode does.
TEST(AtomicFileTest, AReplacedFileKeepsItsUserAttributes) {
  tarvo::testing::TempFolder dir;
  const std::string file = dir.file("song");
  tarvo::testing::writeBytes(file, {'o', 'l', 'd'});
  const std::string tags = "work,favourite";
  // Must stay within the 4096 bytes of `value` below, since getxattr fails when the buffer is too
  // small.
  const std::string big(3000, 'c');
  // Only this first call may skip the test. Once the file system has taken one user attribute, a
  // failure of the second counts as an error.
  if (::setxattr(file.c_str(), "user.xdg.tags", tags.data(), tags.size(), 0) != 0)
    GTEST_SKIP() << "the file system of " << dir.path()
                 << " keeps no user attributes: " << std::strerror(errno);
  ASSERT_EQ(::setxattr(file.c_str(), "user.xdg.comment", big.data(), big.size(), 0), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Both rounds use the same file: the second writes through a link to what the first has already
  // replaced, so the attributes and the mode have to survive two replacements in a row.
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "the file itself");
    if (linked) fs::create_symlink(file, dir.file("link"));
    std::string error;
    ASSERT_TRUE(tarvo::AtomicFile::write(dir.file(linked ? "link" : "song"),
                                         std::vector<uint8_t>{'n', 'e', 'w'}, &error))
        << error;
    char value[4096] = {};
    // Asked of the file itself in both rounds, not of the link. Attribute values have no
    // terminating zero, so the string is built from the returned length.
    ssize_t n = ::getxattr(file.c_str(), "user.xdg.tags", value, sizeof value);
    ASSERT_GE(n, 0) << std::strerror(errno);
    EXPECT_EQ(std::string(value, size_t(n)), tags);
    n = ::getxattr(file.c_str(), "user.xdg.comment", value, sizeof value);
    ASSERT_GE(n, 0) << std::strerror(errno);
    EXPECT_EQ(std::string(value, size_t(n)), big);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask leaves out the file type but keeps the set-id and sticky bits, so a replacement
    // that gained one of them would fail.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// A temporary's name carries the app's marker, and the names the app reads
// as temporaries are only those it could have made: a name of another shape
// (a backup of the user's, ".notes.backup") is never one.
TEST(AtomicFileTest, TemporariesCarryTheAppsMarker) {
  tarvo::testing::TempFolder dir;
  std::string seen;
  // The hook sees the temporary's path while that name is still in use; after the rename it would
  // be gone. Returning true lets the write go on.
  tarvo::AtomicFile::setBeforeRenameHookForTests([&seen](const std::string& temp) {
    seen = temp;
    return true;
  });
  EXPECT_TRUE(tarvo::AtomicFile::write(dir.file("20261216101500"), std::vector<uint8_t>{'x'}));
  // The hook refers to the local `seen`, so it has to be taken out before the test returns.
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  std::string of;
  // The leading dot, the marker and the random ending are stripped, which leaves the name of the
  // file being written.
  EXPECT_TRUE(tarvo::AtomicFile::isTemporaryName(fs::path(seen).filename().string(), &of)) << seen;
  EXPECT_EQ(of, "20261216101500");
  const struct {
    const char* name;
    const char* of;  // nullptr: no temporary
  } names[] = {
      {".defaults.plist.tarvo-tmp-A1b2C3", "defaults.plist"},
      {".0001.tarvo-tmp-zzzzzz", "0001"},
      {".x.tarvo-tmp-zzzzzz", "x"},
      {".0001.A1b2C3", nullptr},
      {".notes.backup", nullptr},
      {".defaults.plist.backup", nullptr},
      {".defaults.plist.bak001", nullptr},
      {".0001.tarvo-tmp-A1b2C", nullptr},
      {".0001.tarvo-tmp-A1b2C3d", nullptr},
      {".0001.tarvo-tmp-A1b-C3", nullptr},
      {".tarvo-tmp-A1b2C3", nullptr},
      {".defaults.plist.old-01", nullptr},
      {"0001.tarvo-tmp-A1b2C3", nullptr},
      {"..A1b2C3", nullptr},
  };
  // An accepted name is a dot, a file name, ".tarvo-tmp-" and exactly six letters or digits.
  // "A1b2C" has five, "A1b2C3d" has seven, "A1b-C3" holds a hyphen, and ".tarvo-tmp-A1b2C3" has no
  // file name before the marker.
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    std::string file;
    EXPECT_EQ(tarvo::AtomicFile::isTemporaryName(n.name, &file), n.of != nullptr);
    if (n.of) {
      EXPECT_EQ(file, n.of);
    }
  }
}

}  // namespace
