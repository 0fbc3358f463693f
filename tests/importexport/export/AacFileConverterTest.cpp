// The AAC converter: a chirp comes back as AAC at 44,100 Hz in two channels,
// as long as the source to the frame and nearly identical; a cancel joins,
// reports nothing and leaves neither file nor ".part"; a bad source fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "importexport/export/AacFileConverter.h"
#include "importexport/export/AacTestSupport.h"
#include "platform/foundation/RunLoop.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new temporary folder for its source and output, and a main run loop on a
// manual clock, so the loop moves on only when the test advances it. TearDown removes the folder
// with all that a test left in it.
class AacConverter : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tarvo_aac_XXXXXX";
    dir = mkdtemp(tmpl);
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
  }
  void TearDown() override {
    tarvo::RunLoop::main().resetForTests();
    fs::remove_all(dir);
  }
};

TEST_F(AacConverter, ATenSecondChirpComesBackWhole) {
  const auto source = aactest::writeChirp(dir + "/session.wav", 10);
  // Stays false, so the blocking convert runs to its end; it returns an empty string for success
  // and the error text otherwise.
  std::atomic<bool> never{false};
  ASSERT_EQ(AacFileConverter::convert(dir + "/session.wav", dir + "/session.m4a", {}, never), "");
  EXPECT_FALSE(fs::exists(dir + "/session.m4a.part"));
  const aactest::Decoded d = aactest::decode(dir + "/session.m4a");
  EXPECT_EQ(d.codec, "aac");
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  // The tolerance is one frame, about 23 microseconds, on a sound of 441,000 frames.
  EXPECT_NEAR(d.duration, 10.0, 1.0 / 44100);
  // Compare the middle eight seconds (the correlation search covers the codec delay).
  std::vector<float> a(source.begin() + 44100, source.begin() + 9 * 44100);
  // The decoded window opens 2,048 samples before a's start and ends 2,048 after its end. Sound
  // decoded exactly in place therefore matches at lag 2,048, and sound that comes 1,000 samples
  // early at lag 1,048.
  EXPECT_GT(
      aactest::bestCorrelation(
          a, std::vector<float>(d.left.begin() + 44100 - 2048, d.left.begin() + 9 * 44100 + 2048), 2048),
      0.99);
}

TEST_F(AacConverter, ACancelHalfWayJoinsReportsNothingAndLeavesNoFile) {
  aactest::writeChirp(dir + "/session.wav", 20);
  std::atomic<int> reports{0};
  std::atomic<bool> halfway{false};
  AacFileConverter::Delegate delegate;
  delegate.progress = [&](double f) {
    ++reports;
    if (f >= 0.5) halfway = true;
  };
  delegate.completed = [&] { ++reports; };
  delegate.failed = [&](const std::string&) { ++reports; };
  AacFileConverter converter(delegate, dir + "/session.wav", dir + "/session.m4a");
  converter.start();
  // Advancing by 0 leaves the manual clock where it is, while the sleep gives the conversion real
  // time to work. Only a progress report of at least 0.5 ends the wait.
  while (!halfway) {
    tarvo::RunLoop::main().advance(0);
    usleep(1000);
  }
  // Counted before the cancel, so the ten turns of the loop below would show up any report still
  // waiting in it.
  const int before = reports;
  converter.cancel();
  for (int i = 0; i < 10; ++i) tarvo::RunLoop::main().advance(0.01);
  EXPECT_EQ(reports.load(), before) << "nothing is reported after a cancel";
  EXPECT_FALSE(fs::exists(dir + "/session.m4a"));
  EXPECT_FALSE(fs::exists(dir + "/session.m4a.part"));
}

TEST_F(AacConverter, ABadSourceFails) {
  std::ofstream(dir + "/session.wav") << "not a wave";
  std::atomic<bool> never{false};
  EXPECT_NE(AacFileConverter::convert(dir + "/session.wav", dir + "/session.m4a", {}, never), "");
  EXPECT_FALSE(fs::exists(dir + "/session.m4a"));
  EXPECT_FALSE(fs::exists(dir + "/session.m4a.part"));
}

// The ".part" is made by the conversion itself: one already there is taken
// over only in the app's own folder; elsewhere it is someone's file and stays.
TEST_F(AacConverter, APartAlreadyThereIsTakenOverOnlyInTheAppsOwnFolder) {
  const std::string own = dir + "/tarvo-run-A1b2C3";
  fs::create_directories(own);
  // The same steps run in both folders; own lies inside dir, so TearDown clears it too.
  for (const std::string& folder : {dir, own}) {
    SCOPED_TRACE(folder);
    const bool isOwn = folder == own;
    aactest::writeChirp(folder + "/session.wav", 1);
    std::ofstream(folder + "/session.m4a.part") << "mine";
    std::atomic<bool> never{false};
    const std::string error =
        AacFileConverter::convert(folder + "/session.wav", folder + "/session.m4a", {}, never);
    EXPECT_EQ(error.empty(), isOwn) << error;
    EXPECT_EQ(fs::exists(folder + "/session.m4a"), isOwn);
    if (isOwn) {
      EXPECT_FALSE(fs::exists(folder + "/session.m4a.part"));
    } else {
      // Cancelling a converter that was never started must also spare a ".part" it did not make.
      AacFileConverter({}, folder + "/session.wav", folder + "/session.m4a").cancel();
      std::ifstream in(folder + "/session.m4a.part");
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "mine");
    }
  }
}

TEST_F(AacConverter, AnExportPrintsNothingOnTheTerminal) {
  aactest::writeChirp(dir + "/session.wav", 1);
  std::atomic<bool> never{false};
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const std::string error = AacFileConverter::convert(dir + "/session.wav", dir + "/session.m4a", {}, never);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Checked only after both captures have ended, so that a failure message reaches the terminal.
  EXPECT_EQ(error, "");
  EXPECT_EQ(out + err, "");
}

}  // namespace
