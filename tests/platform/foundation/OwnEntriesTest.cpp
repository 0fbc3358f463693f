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

bool there(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// What a removal may take, judged at the entry itself: a marked folder of this
// user and all it holds, never through a link, never another user's, never a
// path whose text is not the way it goes.
TEST(OwnEntriesTest, RemovesOnlyTheAppsOwnAndWhatLiesInsideItWithNoLinkOnTheWay) {
  tarvo::testing::TempFolder top("ownentries");  // a folder of no mark
  const std::string base = top.path();
  const std::string own = base + "/tarvo-run-A1b2C3", mine = base + "/mine";
  fs::create_directories(own + "/sub");
  fs::create_directories(mine);
  const auto file = [](const std::string& at) { tarvo::testing::writeBytes(at, {'x'}); };
  file(own + "/f");
  file(own + "/sub/g");
  file(mine + "/kept");
  fs::create_symlink(mine + "/kept", own + "/link");               // a link the app's folder holds
  fs::create_directory_symlink(own, base + "/via");                // a link on the way down
  fs::create_directory_symlink(mine, base + "/tarvo-run-Link12");  // a link of a marked name
  fs::create_symlink(mine + "/kept", base + "/tarvo-song-link");
  ASSERT_EQ(mkfifo((own + "/fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    bool removable;
  } cases[] = {
      {own + "/f", true},
      {own + "/sub/g", true},
      {own + "/sub", true},
      {own + "/link", true},  // goes as a link: what it names stays
      {own, true},
      {base + "/via/f", false},
      {base + "/via", false},
      {base + "/tarvo-run-Link12", false},
      {base + "/tarvo-song-link", false},
      {own + "/fifo", false},
      {mine + "/kept", false},
      {mine, false},
      {base, false},
      {"", false},
      {"tarvo-run-A1b2C3/f", false},
      {own + "/sub/../f", false},
      {own + "/./f", false},
      {own + "//f", false},
      {own + "/sub/", false},
      {own + "/", false},
      {fs::temp_directory_path().string(), false},
      {"/tmp", false},
      {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OwnEntries::removable(c.path), c.removable) << c.path;
  // A relative path is not taken from where the process stands.
  {
    const fs::path was = fs::current_path();
    fs::current_path(own);
    EXPECT_FALSE(OwnEntries::removable("f"));
    EXPECT_FALSE(OwnEntries::remove("f"));
    fs::current_path(was);
  }
  for (const auto& c : cases) {
    if (c.removable || c.path.empty() || !there(c.path)) continue;
    EXPECT_FALSE(OwnEntries::remove(c.path)) << c.path;
    EXPECT_TRUE(there(c.path)) << c.path;
  }
  for (const auto& c : cases) {
    if (!c.removable) continue;
    EXPECT_TRUE(OwnEntries::remove(c.path)) << c.path;
    EXPECT_FALSE(there(c.path)) << c.path;
  }
  EXPECT_EQ(tarvo::testing::readText(mine + "/kept"), "x") << "what a removed link named stays";
  EXPECT_TRUE(OwnEntries::remove(own)) << "gone already";

  // Another user's entry, or one in another user's folder, is never the app's
  // (root can make them).
  if (geteuid() == 0) {
    fs::create_directories(own + "/theirs-folder");
    file(own + "/theirs");
    file(own + "/theirs-folder/mine");
    fs::create_directories(base + "/tarvo-run-Theirs");
    file(base + "/tarvo-run-Theirs/f");
    for (const std::string& p : {own + "/theirs", own + "/theirs-folder", base + "/tarvo-run-Theirs"})
      ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0) << p;
    for (const std::string& p : {own + "/theirs", own + "/theirs-folder/mine", base + "/tarvo-run-Theirs",
                                 base + "/tarvo-run-Theirs/f"}) {
      EXPECT_FALSE(OwnEntries::removable(p)) << p;
      EXPECT_FALSE(OwnEntries::remove(p)) << p;
      EXPECT_TRUE(there(p)) << p;
    }
  }
}

// A folder the app keeps by the names of its records (the user kits'): what
// lies inside it, reached through no link below it, and is this user's.
TEST(OwnEntriesTest, RemovesWithinAnAppFolderOnlyWhatLiesInsideItWithNoLinkOnTheWay) {
  tarvo::testing::TempFolder top("ownentries");
  const std::string base = top.path();
  const std::string kits = base + "/userkit", mine = base + "/mine";
  fs::create_directories(kits + "/1234567/1");
  fs::create_directories(mine + "/1");
  fs::create_directories(base + "/userkit2/1234567");
  const auto file = [](const std::string& at) { tarvo::testing::writeBytes(at, {'x'}); };
  file(kits + "/1234567/1/a.caf");
  file(kits + "/1234567/.unsaved");
  file(mine + "/1/kept.caf");
  file(base + "/userkit2/1234567/kept.caf");
  fs::create_directory_symlink(mine, kits + "/7654321");  // a kit folder that is a link
  fs::create_symlink(mine + "/1/kept.caf", kits + "/1234567/link.caf");
  fs::create_directory_symlink(kits, base + "/linked-kits");  // the folder reached through a link
  ASSERT_EQ(mkfifo((kits + "/1234567/fifo").c_str(), 0600), 0);
  const struct {
    std::string path, folder;
    bool removable;
  } cases[] = {
      {kits + "/1234567/1/a.caf", kits, true},
      {kits + "/1234567/.unsaved", kits, true},
      {kits + "/1234567/1", kits, true},
      {base + "/linked-kits/1234567/1", base + "/linked-kits", true},
      {kits + "/1234567", kits, true},
      {kits + "/7654321", kits, false},
      {kits + "/7654321/1", kits, false},
      {kits + "/7654321/1/kept.caf", kits, false},
      {kits + "/1234567/link.caf", kits, false},
      {kits + "/1234567/fifo", kits, false},
      {kits, kits, false},
      {base + "/userkit2/1234567", kits, false},
      {mine + "/1", kits, false},
      {kits + "/../mine/1", kits, false},
      {kits + "/1234567/1/", kits, false},
      {kits + "//1234567", kits, false},
      {"", kits, false},
      {"userkit/1234567", "userkit", false},
      {mine + "/1", "", false},
      {mine + "/1", "/", false},
      {mine + "/1", mine + "/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OwnEntries::removableWithin(c.path, c.folder), c.removable) << c.path << " in " << c.folder;
  for (const auto& c : cases) {
    if (c.removable || c.path.empty() || !there(c.path)) continue;
    EXPECT_FALSE(OwnEntries::removeWithin(c.path, c.folder)) << c.path;
    EXPECT_TRUE(there(c.path)) << c.path;
  }
  for (const auto& c : cases) {
    if (!c.removable) continue;
    EXPECT_TRUE(OwnEntries::removeWithin(c.path, c.folder)) << c.path;
    EXPECT_FALSE(there(c.path)) << c.path;
  }
  EXPECT_EQ(tarvo::testing::readText(mine + "/1/kept.caf"), "x");
  EXPECT_TRUE(there(kits + "/7654321")) << "a link the user made stays";

  if (geteuid() == 0) {
    fs::create_directories(kits + "/1111111/1");
    file(kits + "/1111111/1/a.caf");
    file(kits + "/2222222");
    ASSERT_EQ(chown((kits + "/1111111").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((kits + "/2222222").c_str(), 65534, 65534), 0);
    for (const std::string& p : {kits + "/1111111", kits + "/1111111/1", kits + "/2222222"}) {
      EXPECT_FALSE(OwnEntries::removeWithin(p, kits)) << p;
      EXPECT_TRUE(there(p)) << p;
    }
    fs::create_directories(base + "/theirs/1234567");
    ASSERT_EQ(chown((base + "/theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(OwnEntries::removeWithin(base + "/theirs/1234567", base + "/theirs"))
        << "another user's folder";
    EXPECT_TRUE(there(base + "/theirs/1234567"));
  }
}

}  // namespace
