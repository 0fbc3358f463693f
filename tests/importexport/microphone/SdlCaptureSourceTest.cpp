// The SDL capture device with SDL's disk driver, which reads a raw file as
// the microphone: a 440 Hz tone put in comes out in the take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "importexport/microphone/DiskAudioDriver.h"
#include "importexport/microphone/MicrophoneTake.h"
#include "platform/audio/SdlCaptureSource.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

// Safety net for a driver that never delivers; never an assertion about speed.
constexpr auto kGiveUp = std::chrono::seconds(60);

TEST(SdlCaptureSourceTest, ToneThroughTheDiskDriverIsInTheTake) {
  testing::TempFolder dir;
  std::vector<int16_t> tone(44100);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * double(i) / 44100)));
  testaudio::put(dir.file("mic.raw"),
                 std::vector<uint8_t>(reinterpret_cast<uint8_t*>(tone.data()),
                                      reinterpret_cast<uint8_t*>(tone.data() + tone.size())));
  testing::DiskAudioDriver driver(dir.file("mic.raw"));
  SdlCaptureSource capture;
  std::string why;
  ASSERT_TRUE(capture.open(&why)) << why;
  MicrophoneTake take;
  ASSERT_TRUE(take.open(dir.file("audio.caf"), &why)) << why;
  std::vector<int16_t> got;
  const auto start = std::chrono::steady_clock::now();
  while (got.size() < 22050 && std::chrono::steady_clock::now() - start < kGiveUp) {
    capture.drain([&](const int16_t* s, size_t n) {
      got.insert(got.end(), s, s + n);
      take.write(s, n);
    });
    usleep(2000);
  }
  capture.close();
  ASSERT_TRUE(take.close());
  ASSERT_GE(got.size(), 22050u);
  EXPECT_EQ(capture.overruns(), 0u);

  // The take reads back as what was captured, and that is the tone.
  testaudio::Info info = testaudio::read(dir.file("audio.caf"));
  EXPECT_EQ(info.rate, 44100);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.frames, static_cast<int64_t>(got.size()));
  EXPECT_EQ(info.samples, got) << "the take is lossless";
  for (size_t i = 0; i < 22050; ++i) ASSERT_EQ(got[i], tone[i]) << "sample " << i;
}

}  // namespace
}  // namespace tarvo
