/*
 * Checks the media library from the address format up to the import. A scan turns a folder into
 * items with a title and, for readable files, an address; the import takes that address, looks it
 * up in the same library and writes the item's sound to a destination path. The tests build real
 * files in a temporary folder and compare bytes. The music-folder tests change process-wide
 * environment variables, so the order in which these are set and unset matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Mp3TestFile.h"
#include "importexport/medialibrary/MediaLibrary.h"
#include "importexport/medialibrary/MediaLibraryAddress.h"
#include "importexport/medialibrary/MediaLibraryImport.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
constexpr int kWave16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Code 0 accepts the address, 101 means there is none and 102 means it is refused. An empty string
// counts as an address, so it gives 102 and not 101. Scheme and extension are compared with case:
// item.m4a passes, item.M4A does not.
TEST(MediaLibraryAddressTest, Table) {
  struct Case {
    std::optional<std::string> address;
    int code;
  };
  const std::vector<Case> cases = {
      {"ipod-library://item/item.m4a?id=1", 0},
      {"ipod-library://item/item.wav?id=2", 0},
      {"ipod-library://item/item.aif?id=3", 0},
      {"ipod-library://item/item.mp3?id=4", 0},
      {"ipod-library://item/item.M4A?id=5", 102},
      {"ipod-library://item/item.mp4?id=6", 0},
      {"ipod-library://item/item.flac?id=6", 0},
      {"ipod-library://item/item.mid?id=6", 102},
      {"ipod-library://item/item?id=7", 102},
      {"file://item/item.mp3?id=8", 102},
      {"IPOD-LIBRARY://item/item.mp3?id=9", 102},
      {"item.mp3", 102},
      {"", 102},
      {std::nullopt, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.value_or("(none)"));
    EXPECT_EQ(MediaLibraryAddress::check(c.address), c.code);
  }
  // make() lowers the case of the extension, since check() would refuse "M4A" as it stands. id()
  // wants digits up to the end: "12" gives 12, "1x" gives -1.
  EXPECT_EQ(MediaLibraryAddress::make("M4A", 12), "ipod-library://item/item.m4a?id=12");
  EXPECT_EQ(MediaLibraryAddress::id("ipod-library://item/item.m4a?id=12"), 12);
  EXPECT_EQ(MediaLibraryAddress::id("ipod-library://item/item.m4a?id=1x"), -1);
}

struct MediaLibraryTest : ::testing::Test {
  testing::TempFolder dir;
  std::string music() const { return dir.file("Music"); }
  void SetUp() override { fs::create_directories(music() + "/Artist/Album"); }
};

TEST_F(MediaLibraryTest, ScanListsRegularSoundFilesWithTheirTitles) {
  ASSERT_TRUE(testaudio::write(music() + "/plain.wav", kWave16, 44100, 1, 100, testaudio::sine(440, 44100)));
  ASSERT_TRUE(testaudio::write(music() + "/Artist/Album/Loud.AIF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100,
                               1, 100, testaudio::sine(440, 44100)));
  const bool haveMp3 = testing::writeMp3(music() + "/Artist/tagged.mp3", "A Tagged Song");
  testaudio::put(music() + "/broken.m4a", std::string("not a movie"));
  testaudio::put(music() + "/notes.txt", std::string("text"));
  // Opening a FIFO for reading can block until a writer appears, so the scan must go by file type
  // and not by the name alone. The folder below tests the same rule.
  mkfifo((music() + "/fifo.wav").c_str(), 0600);
  fs::create_directories(music() + "/folder.wav");

  const MediaLibrary lib = MediaLibrary::scan(music());
  std::vector<std::string> titles;
  for (auto& item : lib.items()) titles.push_back(item.title);
  // Titles are in byte order, where 'L' (76) comes before 'b' (98). The tagged song goes first by
  // its title, although its path sorts after Artist/Album/Loud.AIF.
  std::vector<std::string> expected = {"Loud.AIF", "broken.m4a", "plain.wav"};
  if (haveMp3) expected.insert(expected.begin(), "A Tagged Song");
  EXPECT_EQ(titles, expected);
  for (auto& item : lib.items()) {
    SCOPED_TRACE(item.title);
    EXPECT_EQ(item.address.has_value(), item.title != "broken.m4a") << "an unreadable file has no address";
    if (item.title == "Loud.AIF") {
      EXPECT_EQ(MediaLibraryAddress::extension(*item.address), "aif");
    }
    if (item.address) {
      // find() must lead back to the very element in items(), not to an equal copy.
      EXPECT_EQ(lib.find(*item.address), &item);
    }
  }
}

TEST_F(MediaLibraryTest, MusicFolderFromTheEnvironment) {
  setenv("XDG_MUSIC_DIR", "/somewhere/music", 1);
  EXPECT_EQ(MediaLibrary::musicFolder(), "/somewhere/music");
  // The variable outranks HOME, so it has to go before the fallback can show.
  unsetenv("XDG_MUSIC_DIR");
  setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(MediaLibrary::musicFolder(), dir.path() + "/Music");
}

// Without $XDG_MUSIC_DIR the music folder is the one the desktop keeps in
// user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config), read as the desktop's
// own programs read it ("$HOME/…" or an absolute path, in double quotes);
// ~/Music when the file names none in a form it allows.
TEST_F(MediaLibraryTest, MusicFolderFromTheDesktopsUserDirsFile) {
  const std::string home = dir.file("home");
  const std::string config = dir.file("config");
  struct Case {
    const char* what;
    std::string text;
    std::string folder;
  };
  // A backslash makes the next character literal, so the escaped $ongs stays as text and is not
  // expanded. A closing slash is dropped, and "$HOME/" alone gives the home folder, not its Music
  // folder.
  const std::vector<Case> cases = {
      {"relative to the home folder", "XDG_MUSIC_DIR=\"$HOME/Musique\"\n", home + "/Musique"},
      {"absolute", "XDG_MUSIC_DIR=\"/srv/music\"\n", "/srv/music"},
      {"among the others, as the desktop writes it",
       "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
       "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       home + "/Musik"},
      {"spaces around", "  XDG_MUSIC_DIR = \"$HOME/Tunes\"  \n", home + "/Tunes"},
      {"a trailing slash", "XDG_MUSIC_DIR=\"$HOME/Songs/\"\n", home + "/Songs"},
      {"the home folder itself", "XDG_MUSIC_DIR=\"$HOME/\"\n", home},
      {"escaped characters", "XDG_MUSIC_DIR=\"$HOME/My \\\"Best\\\" \\$ongs\"\n",
       home + "/My \"Best\" $ongs"},
      {"the last line wins", "XDG_MUSIC_DIR=\"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/New\"\n", home + "/New"},
      {"no newline at the end", "XDG_MUSIC_DIR=\"$HOME/Last\"", home + "/Last"},
      {"a commented line", "#XDG_MUSIC_DIR=\"$HOME/Commented\"\n", home + "/Music"},
      {"another key", "XDG_MUSIC_DIRS=\"$HOME/Other\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n", home + "/Music"},
      {"a relative path", "XDG_MUSIC_DIR=\"Music2\"\n", home + "/Music"},
      {"no quotes", "XDG_MUSIC_DIR=$HOME/Bare\n", home + "/Music"},
      {"an unclosed quote", "XDG_MUSIC_DIR=\"$HOME/Open\n", home + "/Music"},
      {"an empty file", "", home + "/Music"},
  };
  unsetenv("XDG_MUSIC_DIR");
  setenv("HOME", home.c_str(), 1);
  // The same table runs against both places. Home and config are separate folders and each pass
  // removes its file, so the second pass cannot be fed by the first.
  for (const bool inConfigHome : {true, false}) {
    const std::string file = inConfigHome ? config + "/user-dirs.dirs" : home + "/.config/user-dirs.dirs";
    if (inConfigHome)
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(fs::path(file).parent_path());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (inConfigHome ? " ($XDG_CONFIG_HOME)" : " (~/.config)"));
      testaudio::put(file, c.text);
      EXPECT_EQ(MediaLibrary::musicFolder(), c.folder);
    }
    fs::remove(file);
    EXPECT_EQ(MediaLibrary::musicFolder(), home + "/Music") << "no file";
  }
  testaudio::put(config + "/user-dirs.dirs", std::string("XDG_MUSIC_DIR=\"$HOME/Musique\"\n"));
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_MUSIC_DIR", "/from/the/environment", 1);
  EXPECT_EQ(MediaLibrary::musicFolder(), "/from/the/environment") << "the environment comes first";
  unsetenv("XDG_MUSIC_DIR");
  unsetenv("XDG_CONFIG_HOME");
}

// A WAV source is passed on unchanged, so the destination must equal it byte for byte, header
// included.
TEST_F(MediaLibraryTest, PassthroughCopiesTheBytes) {
  ASSERT_TRUE(testaudio::write(music() + "/song.wav", kWave16, 44100, 2, 1000, testaudio::sine(440, 44100)));
  const MediaLibrary lib = MediaLibrary::scan(music());
  ASSERT_EQ(lib.items().size(), 1u);
  const std::string dest = dir.file("tmpuserkit_2.wav");
  const auto r = MediaLibraryImport::importAsset(lib, lib.items()[0].address, dest);
  EXPECT_TRUE(r.completed());
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_EQ(testaudio::bytes(dest), testaudio::bytes(music() + "/song.wav"));
}

TEST_F(MediaLibraryTest, RefusalsKeepTheOldSource) {
  ASSERT_TRUE(testaudio::write(music() + "/song.wav", kWave16, 44100, 2, 1000, testaudio::sine(440, 44100)));
  const MediaLibrary lib = MediaLibrary::scan(music());
  const std::string dest = dir.file("tmpuserkit_1.wav");
  testaudio::put(dest, std::string("old source"));
  struct Case {
    std::optional<std::string> address;
    int code;
  };
  // The last address is well formed, so its code is 0, but no item has id 99, as the library holds
  // a single file. The import still does not complete, so callers have to ask completed() and not
  // go by the code alone.
  for (const Case& c : std::vector<Case>{{std::nullopt, 101},
                                         {"ipod-library://item/item.mid?id=0", 102},
                                         {"ipod-library://item/item.wav?id=99", 0}}) {
    const auto r = MediaLibraryImport::importAsset(lib, c.address, dest);
    EXPECT_FALSE(r.completed());
    EXPECT_EQ(r.errorCode, c.code);
    EXPECT_EQ(testaudio::bytes(dest),
              std::vector<uint8_t>({'o', 'l', 'd', ' ', 's', 'o', 'u', 'r', 'c', 'e'}));
  }
}

// The MP3 first goes into an intermediate movie at moviePath(dest), which must be gone afterwards.
// What lands in the destination is the bare MPEG frames, in spite of its .wav name.
TEST_F(MediaLibraryTest, Mp3IsRemuxedAndExtractedToItsFrames) {
  if (!testing::writeMp3(music() + "/song.mp3", "Song")) GTEST_SKIP() << "no MP3 encoder";
  const MediaLibrary lib = MediaLibrary::scan(music());
  ASSERT_EQ(lib.items().size(), 1u);
  const std::string dest = dir.file("tmpuserkit_3.wav");
  const auto r = MediaLibraryImport::importAsset(lib, lib.items()[0].address, dest);
  EXPECT_TRUE(r.completed());
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_FALSE(fs::exists(MediaLibraryImport::moviePath(dest)));
  const auto frames = testing::audioPackets(music() + "/song.mp3");
  // One second at 128 kbit/s is about 128000 / 8 = 16000 bytes. The bound keeps two empty results
  // from comparing as equal.
  ASSERT_GT(frames.size(), 1000u);
  EXPECT_EQ(testaudio::bytes(dest), frames);
}

}  // namespace
}  // namespace tarvo
