// The recordings library: ready names, listing order and fields, one
// notification per listing, saves that keep "session.wav" unless a verified
// copy exists, and deletes and renames of missing files that change nothing.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audioengine/recording/LiveRecController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/recording/RecordingsLibrary.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

namespace fs = std::filesystem;

// Writes a 16-bit stereo file of the given number of frames, each sample 100. The format is WAV
// whatever the path's extension, which the listing test uses for take.wav.txt.
void writeWav(const std::string& path, int frames) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<short> pcm(size_t(frames) * 2, 100);
  sf_writef_short(f, pcm.data(), frames);
  sf_close(f);
}

// Gives each test its own home folder and freshly reset singletons, and counts listing
// notifications in listings. Tests that list files during preparation set the count back to 0
// before the part they measure.
class Library : public ::testing::Test {
 protected:
  std::string home;
  int listings = 0;
  tarvo::ObserverToken token;
  RecordingsLibrary* lib = nullptr;
  std::string folder;

  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char tmpl[] = "/tmp/tarvo_lib_XXXXXX";
    home = mkdtemp(tmpl);
    // The home is set before the paths are reset and the library is first asked for its folder, so
    // that folder lies under this test's home.
    setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    LiveRecController::resetForTests();
    RecordingsLibrary::resetForTests();
    token = tarvo::NotificationCenter::defaultCenter().addObserver(
        ImportExportNotifications::kUdpateRecordingRefs, [this](const tarvo::Notification&) { ++listings; });
    lib = &RecordingsLibrary::instance();
    folder = lib->getRecordingsFolderPath();
    ASSERT_TRUE(lib->checkRecordingsFolder());
  }
  void TearDown() override {
    // The observer captures this fixture, so its token is given up before the fixture goes.
    token = {};
    tarvo::AppPaths::resetForTests();
    fs::remove_all(home);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : lib->getRecordingRefs()) out.push_back(r.name);
    return out;
  }
};

// The cases show a slash inside a name becoming an underscore, a leading ../ and exclamation marks
// dropped, and capitals lowered except at the start of a sentence. The x after ../ stays small,
// and a name with nothing usable comes out empty.
TEST(LibraryNames, ReadyNames) {
  struct Case {
    const char* text;
    const char* ready;
  };
  for (const Case& c :
       {Case{"my/new SONG!", "My_new song"}, {"../x", "x"}, {"!!!", ""}, {"hello. world", "Hello. World"}})
    EXPECT_EQ(RecordingsLibrary::getReadyFileName(c.text), c.ready) << c.text;
}

TEST_F(Library, ListsValidNamesCaseInsensitivelyWithDateAndWholeSeconds) {
  writeWav(folder + "/b.wav", 44100 * 29 / 10);  // 2.9 s
  writeWav(folder + "/A.wav", 44100);
  std::ofstream(folder + "/notes.txt") << "x";
  // The name only has to contain .wav, not end in it: this one is listed as take.txt, while
  // notes.txt is left out.
  writeWav(folder + "/take.wav.txt", 10);
  lib->updateRecordRefs();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "b", "take.txt"}));
  // One notification covers the whole listing, however many files it finds.
  EXPECT_EQ(listings, 1);
  const auto& refs = lib->getRecordingRefs();
  // Durations are cut to whole seconds, not rounded: 127890 frames are 2.9 s and give 2.
  EXPECT_EQ(refs[1].duration, 2.0);
  EXPECT_EQ(refs[0].duration, 1.0);
  EXPECT_EQ(refs[1].filepath, folder + "/b.wav");
  // The date depends on when the test runs, so only its shape is checked: 18 characters, a slash
  // at index 2 and the separator at 10 to 12.
  ASSERT_EQ(refs[0].fileInfo.size(), std::string("dd/MM/yyyy - HH:mm").size());
  EXPECT_EQ(refs[0].fileInfo.substr(2, 1), "/");
  EXPECT_EQ(refs[0].fileInfo.substr(10, 3), " - ");
}

TEST_F(Library, SaveCopiesThenRemovesTheTakeUnlessTheNameIsEmptyOrTaken) {
  const std::string take = LiveRecController::instance().temporaryFilePath();
  writeWav(take, 4410);
  struct Case {
    const char* text;
    bool saved;
  };
  writeWav(folder + "/Taken.wav", 10);
  lib->updateRecordRefs();
  listings = 0;
  // The first two names are empty once made ready; "taken" becomes "Taken", which the listing
  // already holds.
  for (const Case& c : {Case{"", false}, {"!!!", false}, {"taken", false}})
    EXPECT_EQ(lib->saveRecordingWithFileName(c.text), c.saved) << c.text;
  EXPECT_TRUE(fs::exists(take)) << "nothing saved: the take stays";
  EXPECT_TRUE(lib->recordingAlreadyExist("TAKEN"));
  EXPECT_EQ(listings, 0);
  EXPECT_TRUE(lib->saveRecordingWithFileName("first take"));
  EXPECT_FALSE(fs::exists(take));
  EXPECT_TRUE(fs::exists(folder + "/First take.wav"));
  // A successful save refreshes the listing itself, exactly once; the refused ones above posted
  // nothing.
  EXPECT_EQ(listings, 1);
}

// A name that only seems free (a link to nowhere) is someone's: the save
// fails and leaves it.
TEST_F(Library, ASaveThatFindsTheNameTakenLeavesWhatIsThere) {
  const std::string take = LiveRecController::instance().temporaryFilePath();
  writeWav(take, 4410);
  fs::create_symlink(folder + "/nowhere.wav", folder + "/Mine.wav");
  EXPECT_FALSE(lib->saveRecordingWithFileName("mine"));
  // exists follows a link and would report this one as missing, so the link itself is tested. The
  // next check shows that the save did not write through it to its target.
  EXPECT_TRUE(fs::is_symlink(folder + "/Mine.wav"));
  EXPECT_FALSE(fs::exists(folder + "/nowhere.wav"));
  EXPECT_TRUE(fs::exists(take)) << "nothing saved: the take stays";
}

TEST_F(Library, DeletingOrRenamingWhatIsNotThereChangesAndPostsNothing) {
  writeWav(folder + "/Keep.wav", 10);
  lib->updateRecordRefs();
  listings = 0;
  // A well-formed reference whose file was never made, as when a file vanishes after it was
  // listed.
  RecordingsLibrary::RecordingRef ghost{folder + "/Ghost.wav", "Ghost", "", 0};
  lib->deleteRecordingWithRef(ghost);
  lib->renameRecording(ghost, "new name");
  EXPECT_EQ(listings, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"Keep"});
  // An .aac of the same name sits beside the recording during the rename; the listing still shows
  // a single entry.
  std::ofstream(folder + "/Keep.aac") << "x";
  lib->renameRecording(lib->getRecordingRefs()[0], "kept");
  EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
  // The reference is fetched again because the rename changed the listed name and path.
  lib->deleteRecordingWithRef(lib->getRecordingRefs()[0]);
  EXPECT_TRUE(names().empty());
  // One listing for the rename and one for the delete; the two calls on the missing file added
  // none.
  EXPECT_EQ(listings, 2);
}

}  // namespace
