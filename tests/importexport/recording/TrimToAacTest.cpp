// The recorders' trim to AAC with the export popup's converter: a rendered
// file becomes its first seconds of AAC in place, to the hundredth of a
// second, with the original beside it; a file that cannot be converted comes
// back as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audioengine/sequencer/RecorderRig.h"
#include "importexport/export/AacTestSupport.h"
#include "importexport/recording/AacRecordingTrimmer.h"

namespace {

using namespace recorderrig;
namespace fs = std::filesystem;

class TrimToAac : public RecorderRigTest {
 protected:
  AacRecordingTrimmer trimmer;
  int ends = 0;
  std::string path, aside;

  void SetUp() override {
    RecorderRigTest::SetUp();
    RecController::setTrimmer(&trimmer);
    tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
        EngineNotifications::kExportEnd, [this](const tarvo::Notification&) { ++ends; }));
    path = home + "/Demo.wav";
    aside = home + "/_Demo.wav";
    ExportRecController::instance().filePath = path;
  }
  void TearDown() override {
    ExportRecController::resetForTests();  // stops a conversion still running
    RecController::setTrimmer(nullptr);
    RecorderRigTest::TearDown();
  }
  // Runs the main loop until `done`, for at most 30 s.
  static bool runUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until) {
      tarvo::RunLoop::main().advance(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(TrimToAac, ARenderedFileBecomesItsFirstSecondsOfAacInPlace) {
  const std::vector<float> left = aactest::writeChirp(path, 3.0);
  const std::string original = slurp(path);
  ASSERT_TRUE(ExportRecController::instance().trimAudio(1.234f));
  ASSERT_TRUE(runUntil([&] { return ends == 1; })) << "EXPORT_END once the trim completed";
  const aactest::Decoded d = aactest::decode(path);
  EXPECT_EQ(d.codec, "aac");
  EXPECT_EQ(d.channels, 2);
  EXPECT_NEAR(d.duration, 1.23, 1.0 / 44100);
  std::vector<float> a(left.begin() + 11025, left.begin() + 44100);
  EXPECT_GT(aactest::bestCorrelation(
                a, std::vector<float>(d.left.begin() + 11025 - 2048, d.left.begin() + 44100 + 2048), 2048),
            0.99);
  EXPECT_EQ(slurp(aside), original) << "the original stays beside it";
  EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST_F(TrimToAac, AFileThatCannotBeConvertedComesBackAsItWas) {
  std::ofstream(path) << "not a wave";
  ASSERT_TRUE(ExportRecController::instance().trimAudio(1.0f));
  ASSERT_TRUE(runUntil([&] { return fs::exists(path); }));
  EXPECT_EQ(slurp(path), "not a wave");
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_EQ(ends, 0);
}

}  // namespace
