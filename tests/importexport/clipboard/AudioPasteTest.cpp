/*
 * Tests pasting audio from a clipboard into the app's temporary folder, and copying a recording
 * out to the clipboard, using an in-memory clipboard. A paste is requested with paste(), answered
 * when the clipboard is polled, and ends in either one success notification or one failure
 * message. Around the paste file lie other files that must come through unchanged, and many tests
 * end by checking them. The last test covers the conversion between paths and file URIs on its
 * own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/AudioCopy.h"
#include "importexport/clipboard/AudioPaste.h"
#include "importexport/clipboard/FileUri.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

constexpr int kWave16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

// Reads at most 1 GiB. The result of readAll is dropped, so a read error shows only through the
// comparison the caller makes.
std::vector<uint8_t> bytesOf(const std::string& path) {
  std::vector<uint8_t> b;
  BoundedFile::readAll(path, size_t{1} << 30, b);
  return b;
}

// Member order matters for destruction: the tokens go first, before the counters their callbacks
// write, and the paste goes before the clipboard it was built on.
struct AudioPasteTest : ::testing::Test {
  testing::TempFolder dir;
  std::string tmp;
  MemoryAudioClipboard clipboard;
  std::unique_ptr<AudioPaste> paste;
  int succeeded = 0, menus = 0;
  std::vector<std::string> failures;
  std::vector<ObserverToken> tokens;

  void SetUp() override {
    NotificationCenter::defaultCenter().resetForTests();
    // The trailing slash is needed, because file names are appended directly to this string.
    tmp = dir.path() + "/";
    paste = std::make_unique<AudioPaste>(clipboard, tmp);
    paste->onFailure = [this](const std::string& why) { failures.push_back(why); };
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        N::kPopupImportAudiopasteSucceed, [this](const Notification&) { ++succeeded; }));
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        N::kMenuImportShow, [this](const Notification&) { ++menus; }));
    // The files a paste must never touch.
    ASSERT_TRUE(testaudio::write(tmp + "session.wav", kWave16, 44100, 2, 1000,
                                 [](int64_t i, int) { return double(i) / 32768; }));
    // Two bystanders with known bytes, small enough to compare in full after a paste.
    testing::writeBytes(tmp + "userkit_1.wav", {1, 2, 3});
    testing::writeBytes(tmp + "tmpuserkit_5.wav", {9, 9, 9});
  }
  void expectOthersUntouched() {
    EXPECT_EQ(bytesOf(tmp + "userkit_1.wav"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(bytesOf(tmp + "tmpuserkit_5.wav"), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_TRUE(fs::is_regular_file(tmp + "session.wav"));
    // 1000 stereo frames of 16 bits are 4000 bytes of samples, so an intact file with its header
    // is larger than that.
    EXPECT_GT(fs::file_size(tmp + "session.wav"), 4000u);
  }
  ClipboardPaste uri(const std::string& u) {
    ClipboardPaste p;
    p.kind = ClipboardPaste::Kind::FileUri;
    p.uri = u;
    return p;
  }
};

TEST_F(AudioPasteTest, WaveBytesLandInPasteAudio) {
  clipboard.content.kind = ClipboardPaste::Kind::WaveBytes;
  // Seven bytes are no playable file. They still have to arrive unchanged, as wave bytes are
  // stored without being parsed.
  clipboard.content.bytes = {'R', 'I', 'F', 'F', 1, 2, 3};
  paste->paste();
  EXPECT_EQ(succeeded, 0) << "the answer comes from the clipboard's poll";
  clipboard.poll();
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(bytesOf(paste->pasteFile()), clipboard.content.bytes);
  expectOthersUntouched();
}

TEST_F(AudioPasteTest, HostileItemsTouchNothingElse) {
  fs::create_directories(dir.file("other"));
  // Shares its file name with the live recording, so a paste that kept the source's name would
  // overwrite session.wav.
  testing::writeBytes(dir.file("other/session.wav"), {5, 5, 5, 5});
  // Opening a FIFO for reading normally blocks until a writer appears, so a paste that simply
  // opened it would hang here.
  mkfifo(dir.file("fifo.wav").c_str(), 0600);
  fs::create_directories(dir.file("folder.wav"));
  struct Case {
    const char* name;
    ClipboardPaste pasted;
    bool pastes;
  };
  const std::vector<Case> cases = {
      {"an item named session.wav elsewhere", uri(FileUri::fromPath(dir.file("other/session.wav"))), true},
      {"the live recording itself is copied, not moved", uri(FileUri::fromPath(tmp + "session.wav")), true},
      {"a relative ../x", uri("file://../x"), false},
      {"another scheme", uri("http://example.com/a.wav"), false},
      {"another host", uri("file://elsewhere/tmp/a.wav"), false},
      {"an escaped NUL", uri("file:///tmp/a%00b.wav"), false},
      {"a FIFO named .wav", uri(FileUri::fromPath(dir.file("fifo.wav"))), false},
      {"a folder named .wav", uri(FileUri::fromPath(dir.file("folder.wav"))), false},
      {"a missing file", uri(FileUri::fromPath(dir.file("absent.wav"))), false},
      {"nothing", ClipboardPaste{}, false},
      {"empty bytes",
       [] {
         ClipboardPaste p;
         p.kind = ClipboardPaste::Kind::WaveBytes;
         return p;
       }(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    succeeded = 0;
    failures.clear();
    // Removes what an earlier row pasted, so the exists() check below speaks for this row alone.
    // The last row fails, so no finished paste remains when the folder is listed after the loop.
    fs::remove(paste->pasteFile());
    // receive() is called directly, which takes the clipboard's poll out of the picture.
    EXPECT_EQ(paste->receive(c.pasted), c.pastes);
    EXPECT_EQ(succeeded, c.pastes ? 1 : 0);
    EXPECT_EQ(failures.size(), c.pastes ? 0u : 1u);
    EXPECT_EQ(fs::exists(paste->pasteFile()), c.pastes);
    expectOthersUntouched();
    // The source keeps its bytes even in the row that pastes it: pasting copies and does not move.
    EXPECT_EQ(bytesOf(dir.file("other/session.wav")), (std::vector<uint8_t>{5, 5, 5, 5}));
  }
  // Nothing stays behind in the paste folder.
  for (auto& e : fs::directory_iterator(paste->pasteFolder())) ADD_FAILURE() << e.path();
}

TEST_F(AudioPasteTest, AFailedMovePostsNothing) {
  // A file cannot be renamed onto a folder, and a folder with something in it cannot simply be
  // removed first, so the final move is bound to fail.
  fs::create_directories(paste->pasteFile() + "/inside");  // a non-empty folder where the file goes
  clipboard.content.kind = ClipboardPaste::Kind::WaveBytes;
  clipboard.content.bytes = {'R', 'I', 'F', 'F'};
  paste->paste();
  clipboard.poll();
  EXPECT_EQ(succeeded, 0);
  EXPECT_EQ(failures.size(), 1u);
  expectOthersUntouched();
}

// Closing shows the import menu only if the paste file holds audio. With no file the first dismiss
// posts nothing; after 100 frames are written the second posts once.
TEST_F(AudioPasteTest, ClosingWithoutPastingPostsNothing) {
  paste->dismiss();
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(succeeded, 0);
  // A paste nobody took away yet still holds audio.
  ASSERT_TRUE(
      testaudio::write(paste->pasteFile(), kWave16, 44100, 1, 100, [](int64_t, int) { return 7 / 32768.0; }));
  paste->dismiss();
  EXPECT_EQ(menus, 1);
}

TEST_F(AudioPasteTest, PacketCountsAndEmptyPasteFiles) {
  EXPECT_EQ(paste->pasteAudioFileMonoLengthInPackets(), 0u) << "no file";
  ASSERT_TRUE(
      testaudio::write(paste->pasteFile(), kWave16, 44100, 2, 250, [](int64_t, int) { return 0.1; }));
  // A packet is one frame whatever the channel count, so a stereo file of 250 frames gives 250
  // from both methods, not 500.
  EXPECT_EQ(paste->pasteAudioFileMonoLengthInPackets(), 250u);
  EXPECT_EQ(paste->pasteAudioFileStereoLengthInPackets(), 250u);
  testing::writeBytes(paste->pasteFile(), {'X', 'X', 'X', 'X', 0, 0, 0, 0});
  EXPECT_EQ(paste->pasteAudioFileStereoLengthInPackets(), 0u) << "not audio";

  // An empty file of each kind replaces what was there, and holds no packets.
  for (int channels : {1, 2}) {
    // The mono pass replaces the bytes that were not audio, and the stereo pass replaces the mono
    // file.
    ASSERT_TRUE(channels == 1 ? paste->createPasteAudioFileMono() : paste->createPasteAudioFileStereo());
    SF_INFO info{};
    // Opening it with libsndfile shows that the file has a valid header although it holds no
    // frames.
    SNDFILE* f = sf_open(paste->pasteFile().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << channels;
    sf_close(f);
    EXPECT_EQ(info.channels, channels);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, kWave16);
    EXPECT_EQ(info.frames, 0);
    EXPECT_EQ(paste->pasteAudioFileMonoLengthInPackets(), 0u);
  }
  // The file exists at this point, so the decision rests on its packet count and not on its
  // presence.
  paste->dismiss();
  EXPECT_EQ(menus, 0) << "an empty paste file is no paste";
  expectOthersUntouched();

  // A temporary folder that is gone: nothing is created.
  AudioPaste nowhere(clipboard, tmp + "gone/");
  EXPECT_FALSE(nowhere.createPasteAudioFileMono());
}

TEST_F(AudioPasteTest, CopyRefusesAllButSixteenBitAt44100) {
  AudioCopy copy(clipboard);
  ASSERT_TRUE(testaudio::write(dir.file("48k.wav"), kWave16, 48000, 2, 100,
                               [](int64_t, int) { return 1 / 32768.0; }));
  testing::writeBytes(dir.file("text.wav"), {'h', 'i'});
  std::string why;
  for (const char* name : {"48k.wav", "text.wav", "absent.wav"}) {
    SCOPED_TRACE(name);
    copy.audiocopysetfilepath(dir.file(name));
    EXPECT_FALSE(copy.copy(&why));
    EXPECT_FALSE(why.empty());
    // A refused copy must leave the clipboard as it was, here still empty.
    EXPECT_EQ(clipboard.content.kind, ClipboardPaste::Kind::Nothing);
  }
  copy.audiocopysetfilepath(tmp + "session.wav");
  EXPECT_TRUE(copy.copy(&why));
  // A successful copy offers the same recording twice, as wave bytes and as a file URI.
  EXPECT_EQ(clipboard.content.bytes, bytesOf(tmp + "session.wav"));
  EXPECT_EQ(clipboard.content.uri, FileUri::fromPath(tmp + "session.wav"));
}

TEST(FileUriTest, RoundTripsOddNames) {
  // Spaces, percent signs, quotes, markup characters, non-ASCII bytes and a leading dash must
  // survive both directions.
  for (std::string path :
       {"/tmp/a b.wav", "/tmp/%n%@%s.wav", "/tmp/<&>\"'.wav", "/tmp/\xD7\x90.wav", "/-x"}) {
    // value_or turns a refused URI into "?", which fails as a mismatch instead of throwing.
    EXPECT_EQ(FileUri::toPath(FileUri::fromPath(path)).value_or("?"), path);
  }
  EXPECT_EQ(FileUri::toPath("file://localhost/a").value_or("?"), "/a");
  // An escape needs two hex digits, so the cut-off "%2" makes the whole URI invalid.
  EXPECT_FALSE(FileUri::toPath("file:///a%2").has_value());
}

}  // namespace
}  // namespace tarvo
