/*
 * Drives a MediaLibraryPicker over a small scanned folder and checks what comes out of it. The
 * alert and import callbacks and the error notification are each turned into a string in `events`,
 * so one comparison covers kind, content and order. A test opens the picker for track 2, reports a
 * pick or a cancel, and calls settle() before it looks at `events` or at the track's source file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/medialibrary/MediaLibraryPicker.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

struct MediaLibraryPickerTest : ::testing::Test {
  testing::TempFolder dir;
  std::string tmp;
  std::shared_ptr<MediaLibrary> library;
  std::unique_ptr<MediaLibraryPicker> picker;
  std::vector<std::string> events;
  ObserverToken token;

  void SetUp() override {
    RunLoop::main().resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
    tmp = dir.path() + "/";
    fs::create_directories(dir.file("Music"));
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(testaudio::write(dir.file("Music/a.wav"), wav, 44100, 1, 500, testaudio::sine(440, 44100)));
    ASSERT_TRUE(testaudio::write(dir.file("Music/b.wav"), wav, 44100, 1, 900, testaudio::sine(220, 44100)));
    // Text instead of a movie, so the scan lists the file without an address, which the picker
    // reports as protected.
    testaudio::put(dir.file("Music/locked.m4a"), std::string("encrypted"));
    library = std::make_shared<MediaLibrary>(MediaLibrary::scan(dir.file("Music")));
    ASSERT_EQ(library->items().size(), 3u);
    picker = std::make_unique<MediaLibraryPicker>(tmp, library);
    picker->onAlert = [this](const std::string& m) { events.push_back("alert:" + m); };
    picker->onImported = [this](int t, const std::string& title, const std::string& type) {
      events.push_back("label:" + std::to_string(t) + ":" + title + ":" + type);
    };
    token = NotificationCenter::defaultCenter().addObserver(
        ImportExportNotifications::kPopupImportIpodError,
        [this](const Notification& n) { events.push_back("error:" + std::to_string(n.object.asInt())); });
    // Track 2 maps to tmpuserkit_3.wav. A size of 3 bytes in a test therefore means that this
    // source was left alone.
    testaudio::put(sourceOf(2), std::string("old"));
  }
  void TearDown() override {
    picker.reset();
    RunLoop::main().resetForTests();
  }
  std::string sourceOf(int track) const { return tmp + "tmpuserkit_" + std::to_string(track + 1) + ".wav"; }
  const MediaLibraryItem* item(const std::string& title) {
    for (auto& i : library->items())
      if (i.title == title) return &i;
    return nullptr;
  }
  // The picker's own work has to end first; draining the run loop before that could miss what is
  // posted there late.
  void settle() {
    picker->waitIdle();
    while (RunLoop::main().runOnce(0)) {
    }
  }
};

TEST_F(MediaLibraryPickerTest, CancelChangesNothing) {
  picker->ipodlibraryimport(2);
  picker->didCancel();
  picker->didPick({});
  settle();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(testaudio::bytes(sourceOf(2)).size(), 3u);
}

TEST_F(MediaLibraryPickerTest, OfTwoItemsTheFirstIsTaken) {
  picker->ipodlibraryimport(2);
  // b.wav is handed over first although a.wav comes first by name, so the order of the pick
  // decides. The files have 900 and 500 frames, so their bytes differ.
  picker->didPick({item("b.wav"), item("a.wav")});
  settle();
  EXPECT_EQ(events, (std::vector<std::string>{"label:2:b.wav:ipod"}));
  EXPECT_EQ(testaudio::bytes(sourceOf(2)), testaudio::bytes(dir.file("Music/b.wav")));
}

TEST_F(MediaLibraryPickerTest, AnItemWithoutAddressIsProtected) {
  picker->ipodlibraryimport(2);
  picker->didPick({item("locked.m4a")});
  settle();
  EXPECT_EQ(events, std::vector<std::string>{std::string("alert:") + MediaLibraryPicker::kProtectedMessage});
  EXPECT_EQ(testaudio::bytes(sourceOf(2)).size(), 3u);
}

TEST_F(MediaLibraryPickerTest, ExportFailuresAlertAndConvertNothing) {
  picker->ipodlibraryimport(2);
  // The item keeps the address from the scan, so it is not taken for a protected one and fails in
  // the export instead.
  fs::remove(dir.file("Music/a.wav"));  // gone since the scan
  picker->didPick({item("a.wav")});
  settle();
  EXPECT_EQ(events, std::vector<std::string>{std::string("alert:") + MediaLibraryPicker::kErrorMessage});
  EXPECT_EQ(testaudio::bytes(sourceOf(2)).size(), 3u);

  events.clear();
  // A changed copy keeps the library's own item intact. This refusal arrives as a notification
  // with code 102, not as an alert.
  MediaLibraryItem odd = *item("b.wav");
  odd.address = "ipod-library://item/item.mid?id=1";  // not a format the import takes
  picker->didPick({&odd});
  settle();
  EXPECT_EQ(events, std::vector<std::string>{"error:102"});
  EXPECT_EQ(testaudio::bytes(sourceOf(2)).size(), 3u);
}

}  // namespace
}  // namespace tarvo
