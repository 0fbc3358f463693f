// Decoding files into the engine format and writing WAV, CAF and AIFF.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/AudioFileLoader.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/foundation/TestFiles.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

// Writes a file whose channel c at frame i holds f(c, i).
void writeFile(const fs::path& path, int format, int rate, int channels, int frames, float (*f)(int, int)) {
  // The fatal assertion below leaves only this helper, and the calling test goes on.
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* s = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(s, nullptr) << sf_strerror(nullptr);
  // The samples are interleaved, frame by frame. The cast comes first so that the product is
  // computed as size_t and not as int.
  std::vector<float> data(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) data[i * channels + c] = f(c, i);
  // The writef call counts frames, not samples, so the channel count is not multiplied in.
  sf_writef_float(s, data.data(), frames);
  sf_close(s);
}

}  // namespace

TEST(AudioFileLoader, MonoIsDuplicatedToBothChannels) {
  const tarvo::testing::TempFolder dir;
  const fs::path p = dir.file("mono.caf");
  // A ramp from 0 to 0.495 that repeats every 100 frames; frame 57 holds 0.285.
  writeFile(p, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, 1, 1000, [](int, int i) { return (i % 100) / 200.0f; });
  std::string error;
  auto b = AudioFileLoader::load(p, &error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->frames(), 1000u);
  EXPECT_NEAR(b->left()[57], 57 / 200.0f, 1e-4);
  // Exact equality holds even though the level above is only near its source, because both sides
  // come from the same stored sample.
  EXPECT_EQ(b->left()[57], b->right()[57]);
}

// At the engine's rate the file's first two channels are the buffers as
// they are, every frame of them; a mono file's one channel is both.
TEST(AudioFileLoader, AtTheEngineRateTheFirstTwoChannelsAreKeptAsTheyAre) {
  const tarvo::testing::TempFolder dir;
  for (int channels : {1, 2, 3}) {
    const fs::path p = dir.file("ch" + std::to_string(channels) + ".caf");
    // Float storage lets the checks below compare exactly. Frame 1234 of the second channel holds
    // 0.2 + 234 * 1e-4 = 0.2234, and the third channel starts at 0.3, so it would show if it
    // leaked in.
    writeFile(p, SF_FORMAT_CAF | SF_FORMAT_FLOAT, 44100, channels, 3000,
              [](int c, int i) { return (c + 1) * 0.1f + (i % 1000) * 1e-4f; });
    std::string error;
    auto b = AudioFileLoader::load(p, &error);
    ASSERT_TRUE(b) << error;
    ASSERT_EQ(b->frames(), 3000u) << channels;
    // The first and last frames are included to catch samples lost or shifted at either end.
    for (int i : {0, 1, 1234, 2999}) {
      EXPECT_EQ(b->left()[i], 0.1f + (i % 1000) * 1e-4f) << channels << " " << i;
      EXPECT_EQ(b->right()[i], (channels > 1 ? 0.2f : 0.1f) + (i % 1000) * 1e-4f) << channels << " " << i;
    }
  }
}

TEST(AudioFileLoader, A48kHzStereoFileIsResampledKeepingBothChannels) {
  const tarvo::testing::TempFolder dir;
  const fs::path p = dir.file("stereo48.wav");
  // 440 Hz on the left, silence on the right, one second.
  writeFile(p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 48000,
            [](int c, int i) -> float { return c == 0 ? static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / 48000.0)) : 0.0f; });
  std::string error;
  auto b = AudioFileLoader::load(p, &error);
  ASSERT_TRUE(b) << error;
  // 48000 frames at 48000 Hz become 44100, give or take two at the ends.
  EXPECT_NEAR(static_cast<double>(b->frames()), 44100.0, 2.0);
  // The tone keeps its frequency: compare against a 440 Hz sine at 44.1 kHz mid-file.
  double err = 0;
  // These 100 frames span almost one cycle of the tone, which is about 100.2 frames long.
  // Comparing sample by sample checks the level and the phase as well as the frequency.
  for (int i = 20000; i < 20100; ++i) err = std::max(err, std::fabs(b->left()[i] - 0.5 * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
  EXPECT_LT(err, 0.01);
  float rightPeak = 0;
  for (uint32_t i = 0; i < b->frames(); ++i) rightPeak = std::max(rightPeak, std::fabs(b->right()[i]));
  // Swapped or mixed channels would bring the tone, with its peak of 0.5, to this side.
  EXPECT_LT(rightPeak, 1e-3);
}

TEST(AudioFileLoader, UnreadableInputsFailWithAMessage) {
  const tarvo::testing::TempFolder dir;
  const fs::path garbage = dir.file("garbage.caf");
  // The stream is a temporary, so the text is flushed and the file closed before the loader opens
  // it.
  std::ofstream(garbage) << "this is not audio";
  for (const fs::path& p : {fs::path(dir.file("missing.caf")), garbage}) {
    std::string error;
    EXPECT_EQ(AudioFileLoader::load(p, &error), nullptr) << p;
    EXPECT_FALSE(error.empty());
  }
}

struct WriterCase {
  AudioFileWriter::Type type;
  const char* name;
  // The container bits that libsndfile should report when the file is read back.
  int majorFormat;
};

class WriterRoundTrip : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterRoundTrip, Writes16BitStereoAt44100) {
  const tarvo::testing::TempFolder dir;
  const auto c = GetParam();
  const fs::path p = dir.file(c.name);
  AudioFileWriter w;
  std::string error;
  ASSERT_TRUE(w.open(p, c.type, &error)) << error;
  std::vector<float> l(500), r(500);
  // The right side mirrors the left, so swapped channels show up as a wrong sign.
  for (int i = 0; i < 500; ++i) {
    l[i] = i / 1000.0f;
    r[i] = -i / 1000.0f;
  }
  ASSERT_TRUE(w.append(l.data(), r.data(), 300));
  // The second call must continue at frame 300 and not start over. Frame 321, checked below, falls
  // in this part.
  ASSERT_TRUE(w.append(l.data() + 300, r.data() + 300, 200));
  w.close();
  // Closing twice must do no harm to the finished file.
  w.close();

  SF_INFO info{};
  // Reading back through libsndfile itself keeps the loader out of this test.
  SNDFILE* s = sf_open(p.c_str(), SFM_READ, &info);
  ASSERT_NE(s, nullptr);
  // The format word packs the container and the sample encoding together, and the two masks
  // separate them.
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.majorFormat);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, 500);
  std::vector<float> back(1000);
  sf_readf_float(s, back.data(), 500);
  sf_close(s);
  EXPECT_NEAR(back[2 * 321], 0.321f, 1e-4);
  EXPECT_NEAR(back[2 * 321 + 1], -0.321f, 1e-4);
  if (c.type == AudioFileWriter::Type::CAF) {
    // Little-endian 16-bit: the CAF description's flags say so.
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string text(bytes.begin(), bytes.end());
    const size_t desc = text.find("desc");
    ASSERT_NE(desc, std::string::npos);
    // The chunk's type and size take 12 bytes, the sample rate 8 and the format id 4. The flags
    // are a big-endian 32-bit field, so their lowest byte is the fourth, 27 bytes after the start
    // of "desc".
    const unsigned char flagsLow = static_cast<unsigned char>(bytes[desc + 12 + 8 + 4 + 3]);
    EXPECT_TRUE(flagsLow & 2) << "kCAFLinearPCMFormatFlagIsLittleEndian";
  }
}

// Each name serves as the output file's name, so its extension matches the type being written.
INSTANTIATE_TEST_SUITE_P(Formats, WriterRoundTrip,
                         ::testing::Values(WriterCase{AudioFileWriter::Type::WAV, "out.wav", SF_FORMAT_WAV},
                                           WriterCase{AudioFileWriter::Type::CAF, "out.caf", SF_FORMAT_CAF},
                                           WriterCase{AudioFileWriter::Type::AIFF, "out.aiff", SF_FORMAT_AIFF}));
