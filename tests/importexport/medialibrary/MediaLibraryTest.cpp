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
  mkfifo((music() + "/fifo.wav").c_str(), 0600);
  fs::create_directories(music() + "/folder.wav");

  const MediaLibrary lib = MediaLibrary::scan(music());
  std::vector<std::string> titles;
  for (auto& item : lib.items()) titles.push_back(item.title);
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
      EXPECT_EQ(lib.find(*item.address), &item);
    }
  }
}

TEST_F(MediaLibraryTest, MusicFolderFromTheEnvironment) {
  setenv("XDG_MUSIC_DIR", "/somewhere/music", 1);
  EXPECT_EQ(MediaLibrary::musicFolder(), "/somewhere/music");
  unsetenv("XDG_MUSIC_DIR");
  setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(MediaLibrary::musicFolder(), dir.path() + "/Music");
}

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
  ASSERT_GT(frames.size(), 1000u);
  EXPECT_EQ(testaudio::bytes(dest), frames);
}

}  // namespace
}  // namespace tarvo
