// The one rule every sweep asks: an entry is the app's only when its name is
// marked, it is a regular file or folder (as asked) of this user, looked at
// without following a link, in a folder that may be swept.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "TestFiles.h"
#include "platform/foundation/OwnEntries.h"

namespace {

namespace fs = std::filesystem;
using tarvo::OwnEntries;
using Kind = OwnEntries::Kind;
using Folder = OwnEntries::Folder;

TEST(OwnEntriesTest, OnlyMarkedFilesAndFoldersOfThisUserNeverThroughALink) {
  tarvo::testing::TempFolder top;
  const std::string other = top.file("elsewhere");
  fs::create_directories(other);
  const auto file = [](const std::string& at) { tarvo::testing::writeBytes(at, {'x'}); };
  const auto folder = [](const std::string& at) { fs::create_directories(at); };
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    Kind ownAs;  // what it is the app's as, when it is
    bool own;
  } entries[] = {
      {".defaults.plist.tarvo-tmp-A1b2C3", file, Kind::kFile, true},
      {"tarvo-song-20260101000000", file, Kind::kFile, true},
      {"tarvo-run-A1b2C3", folder, Kind::kFolder, true},
      {"tarvo-rescued", folder, Kind::kFolder, true},
      {".defaults.plist.backup", file, Kind::kFile, false},
      {"run-logs", folder, Kind::kFolder, false},
      {"rescued", folder, Kind::kFolder, false},
      {"photo.jpg", file, Kind::kFile, false},
      {"my-tarvo-notes", file, Kind::kFile, false},
      {"tarvo-link-to-a-file",
       [&](const std::string& at) {
         tarvo::testing::writeBytes(other + "/f", {'x'});
         fs::create_symlink(other + "/f", at);
       },
       Kind::kFile, false},
      {"tarvo-run-Link12", [&](const std::string& at) { fs::create_directory_symlink(other, at); },
       Kind::kFolder, false},
      {"tarvo-fifo", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, Kind::kFile,
       false},
  };
  const std::string root = top.file("root");
  fs::create_directories(root);
  for (const auto& e : entries) e.make(root + "/" + e.name);
  std::vector<std::string> files, folders;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    const std::string at = root + "/" + e.name;
    EXPECT_EQ(OwnEntries::isOwn(at, e.ownAs), e.own);
    EXPECT_FALSE(OwnEntries::isOwn(at, e.ownAs == Kind::kFile ? Kind::kFolder : Kind::kFile));
    if (e.own) (e.ownAs == Kind::kFile ? files : folders).push_back(e.name);
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(OwnEntries::in(root, Kind::kFile, Folder::kBelow), files);
  EXPECT_EQ(OwnEntries::in(root, Kind::kFolder, Folder::kBelow), folders);

  // Through a link, only a top folder (one the user linked into a dotfiles folder) is swept.
  const std::string linked = top.file("linked");
  fs::create_directory_symlink(root, linked);
  EXPECT_EQ(OwnEntries::in(linked, Kind::kFile, Folder::kTop), files);
  EXPECT_TRUE(OwnEntries::in(linked, Kind::kFile, Folder::kBelow).empty());

  // Another user's entries and folders are never the app's (root can make them).
  if (geteuid() == 0) {
    const std::string theirs = root + "/tarvo-song-theirs";
    file(theirs);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(OwnEntries::isOwn(theirs, Kind::kFile));
    EXPECT_EQ(OwnEntries::in(root, Kind::kFile, Folder::kBelow), files);
    ASSERT_EQ(chown(root.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(OwnEntries::in(root, Kind::kFile, Folder::kBelow).empty());
    EXPECT_TRUE(OwnEntries::in(root, Kind::kFile, Folder::kTop).empty());
    EXPECT_EQ(OwnEntries::in(root, Kind::kFile, Folder::kShared), files) << "a shared folder's own entries";
  }
}

}  // namespace
