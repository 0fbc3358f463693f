// A start leaves every file of the user's where it was, byte for byte,
// however the user's folders are set up: copies of the settings and songs
// beside them (what `cp -p` makes), plain and through a linked settings
// folder; a home (TARVO_HOME) of the user's own holding folders whose names
// the app uses too ("rescued", "tmp/run-…"); a hand-made "rescued-elsewhere".
// The app takes only names that carry its mark.
#include <sys/stat.h>
#include <sys/time.h>

#include <functional>

#include "app/failures/FailuresFixture.h"
#include "platform/foundation/BinaryPlist.h"
#include "stage/song/SongRecovery.h"

namespace {

struct UsersFilesAtStartTest : FailuresTest {
  // Every entry under `top` (links not followed): its kind and bytes.
  static std::map<std::string, std::string> tree(const fs::path& top) {
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string p = it->path().string();
      if (it->is_symlink(ec))
        all[p] = "link to " + fs::read_symlink(it->path(), ec).string();
      else if (it->is_directory(ec))
        all[p] = "folder";
      else
        all[p] = bytesOf(p);
    }
    return all;
  }
  static void setModified(const std::string& path, time_t when) {
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
  }
};

TEST_F(UsersFilesAtStartTest, EveryByteOfTheUsersFilesIsWhereItWas) {
  const std::string song = bytesOf((bundle / "0000").string());
  ASSERT_FALSE(song.empty());
  tarvo::Value settingsValue = tarvo::Value::dictionary();
  settingsValue.set(AppSettingsKeys::kLaunchTutorial, tarvo::Value(true));
  const std::vector<uint8_t> settingsBytes = tarvo::BinaryPlist::write(settingsValue);
  const std::string settings(settingsBytes.begin(), settingsBytes.end());
  const time_t now = time(nullptr);

  // cp -p defaults.plist .defaults.plist.backup, a numbered copy, and a
  // "rescued" folder of the user's beside them.
  const auto settingsCopies = [&](const fs::path& config) {
    fs::create_directories(config / "rescued");
    writeBytes((config / "defaults.plist").string(), settings);
    writeBytes((config / ".defaults.plist.backup").string(), settings);
    writeBytes((config / ".defaults.plist.bak001").string(), settings);
    writeBytes((config / "rescued/photo.jpg").string(), "\xff\xd8 a photo");
    writeBytes((config / "rescued/20260101000000").string(), song);
  };
  struct Case {
    const char* what;
    // Makes the user's files, in the home or in `user` beside it.
    std::function<void(const fs::path& user)> make;
  };
  const Case cases[] = {
      {"copies of the settings in the settings folder",
       [&](const fs::path&) { settingsCopies(tarvo::AppPaths::config()); }},
      {"copies of the settings in a settings folder linked into a dotfiles folder",
       [&](const fs::path& user) {
         settingsCopies(user / "dotfiles/tarvo");
         fs::create_directory_symlink(user / "dotfiles/tarvo", tarvo::AppPaths::config());
       }},
      {"copies of songs beside them, newer than their song or with no song left",
       [&](const fs::path&) {
         const std::string songs = songsDir();
         fs::create_directories(songs);
         writeBytes(songs + "/20260101000000", song);
         setModified(songs + "/20260101000000", now - 600);
         writeBytes(songs + "/.20260101000000.backup", song);
         writeBytes(songs + "/.20260101000000.bak001", song);
         writeBytes(songs + "/.20260101000001.backup", song);
         writeBytes(songs + "/.notes.backup", "my notes");
       }},
      {"a home of the user's own with folders named as the app's used to be",
       [&](const fs::path&) {
         fs::create_directories(home / "rescued");
         writeBytes((home / "rescued/photo.jpg").string(), "\xff\xd8 a photo");
         writeBytes((home / "rescued/note.txt").string(), "a note");
         writeBytes((home / "rescued/20260101000000").string(), song);
         fs::create_directories(home / "tmp/run-logs/day1");
         writeBytes((home / "tmp/run-logs/day1/log.txt").string(), "a log");
         fs::create_directories(home / "tmp/run-ABC123");
         writeBytes((home / "tmp/run-ABC123/notes").string(), "kept");
         // A link with the app's name leads to the user's folder: never followed.
         fs::create_directory_symlink(home / "tmp/run-logs", home / "tmp/tarvo-run-Link12");
         fs::create_directories(home / "tarvo-rescued");
         fs::create_symlink(home / "rescued/20260101000000",
                            home / "tarvo-rescued/tarvo-song-20260101000000");
       }},
      {"a hand-made rescued-elsewhere naming a folder of the user's",
       [&](const fs::path& user) {
         const fs::path mine = user / "mine";
         fs::create_directories(mine);
         fs::permissions(mine, fs::perms::owner_all);
         writeBytes((mine / "photo.jpg").string(), "\xff\xd8 a photo");
         writeBytes((mine / "20260101000000").string(), song);
         writeBytes((mine / ".hidden").string(), "hidden");
         fs::create_directories(tarvo::AppPaths::config());
         fs::create_directory_symlink(mine,
                                      fs::path(tarvo::AppPaths::config()) / SongRecovery::kPrivateFolderLink);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new home for each case, where the bundle stays.
    for (const auto& e : fs::directory_iterator(home))
      if (e.path() != bundle) fs::remove_all(e.path());
    fs::create_directories(tarvo::AppPaths::documents() + "/.data");
    const fs::path user = home / "user";
    fs::create_directories(user);
    c.make(user);
    std::map<std::string, std::string> before = tree(home);
    for (auto it = before.begin(); it != before.end();)
      it = it->first.rfind(bundle.string(), 0) == 0 || fs::path(it->first).filename() == "defaults.plist"
               ? before.erase(it)
               : std::next(it);

    // The settings are read, and their folder swept, as at a start.
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
    tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 100);

    launch();
    std::string said;
    for (tarvo::AlertView* a = alert(); a; a = alert()) {
      said += a->title() + " " + a->message() + "\n";
      closeAlert();
    }
    app.reset();
    tarvo::AlertView::resetForTests();

    const std::map<std::string, std::string> after = tree(home);
    for (const auto& [path, what] : before) {
      SCOPED_TRACE(path);
      if (!after.count(path)) {
        ADD_FAILURE() << "removed";
        continue;
      }
      EXPECT_EQ(after.at(path), what) << "changed";
    }
    // Nothing of the user's came back as a song, nor was said to.
    EXPECT_EQ(said.find("Tarvo ended while"), std::string::npos) << said;
    EXPECT_EQ(said.find("could not save a song"), std::string::npos) << said;
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(songsDir()))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.' && bytesOf(e.path().string()) == song)
        copies.push_back(e.path().filename());
    std::sort(copies.begin(), copies.end());
    const std::vector<std::string> expected = fs::exists(songsDir() + "/20260101000000")
                                                  ? std::vector<std::string>{"0000", "20260101000000"}
                                                  : std::vector<std::string>{"0000"};
    EXPECT_EQ(copies, expected);
  }
}

}  // namespace
