// The decoder: formats told by content, exact-frame ranges, mono as the mean
// of the channels, the end of a range, and refusals.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/MpegAudioFrameScan.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/TestFiles.h"

using tarvo::AudioDecoder;

namespace {

// Any failure gives an empty vector, so callers check the size before they index. The default
// start and duration ask for the whole file.
std::vector<float> decodeAll(const std::string& path, int rate, int channels, double start = 0,
                             double duration = -1) {
  AudioDecoder d;
  std::vector<float> out;
  if (!d.open(path, rate, channels)) return out;
  if (!d.setRange(start, duration)) return out;
  // The limit is far above what these tests need: twenty seconds of mono at 44100 is 882,000
  // samples.
  d.readAll(out, 10'000'000);
  return out;
}

// The strict comparison keeps the first of equal peaks. Empty or silent input gives 0, so an index
// of 0 alone does not prove that a peak was found.
size_t peakIndex(const std::vector<float>& v) {
  size_t best = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
  return best;
}

}  // namespace

// Each container is found by its bytes: every file is named ".mp3".
TEST(AudioDecoderTest, ContainersAreToldByContentNotName) {
  tarvo::testing::TempFolder tmp;
  struct Case {
    const char* what;
    int format;
  } cases[] = {
      {"wave 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"aiff 24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {"caf 16", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
      {"caf alac", SF_FORMAT_CAF | SF_FORMAT_ALAC_16},
      {"mpeg audio", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
      {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  // A decoder that trusted the extension would treat all of these as MPEG audio and fail on the
  // others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp.file(std::string(c.what) + ".mp3");
    ASSERT_TRUE(testaudio::write(path, c.format, 44100, 1, 44100, testaudio::sine(441, 44100)));
    AudioDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(path, 44100, 1, &error)) << error;
    EXPECT_EQ(d.sourceRate(), 44100);
    std::vector<float> out;
    ASSERT_TRUE(d.readAll(out, 1'000'000));
    // The codec may pad (MPEG audio) but never loses the second.
    EXPECT_GE(out.size(), 44100u - 1200);
    EXPECT_LE(out.size(), 44100u + 3000);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    // The source sine peaks at 0.5. The tolerance leaves room for the lossy codecs, which do not
    // keep sample values exactly.
    EXPECT_NEAR(peak, 0.5, 0.06);
  }
}

TEST(AudioDecoderTest, MonoIsTheMeanOfTheChannels) {
  tarvo::testing::TempFolder tmp;
  const std::string path = tmp.file("four.wav");
  // Channels hold 0.8, 0.4, -0.2, 0.2: the mean is 0.3.
  const double levels[] = {0.8, 0.4, -0.2, 0.2};
  // Float samples avoid the 16-bit rounding step of about 3e-5, which is larger than the tolerance
  // below. Taking only the first channel would give 0.8, and averaging the first two 0.6.
  ASSERT_TRUE(testaudio::write(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 4, 1000,
                               [&](int64_t, int c) { return levels[c]; }));
  const auto out = decodeAll(path, 44100, 1);
  ASSERT_EQ(out.size(), 1000u);
  for (float v : out) ASSERT_NEAR(v, 0.3f, 1e-5);
}

// A range starts on its exact frame, whatever the rate, and stops at its end.
TEST(AudioDecoderTest, RangeStartsOnTheExactFrameAndStopsAtItsEnd) {
  tarvo::testing::TempFolder tmp;
  struct Case {
    int format, rate;
  } cases[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000},
               {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050},
               {SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 44100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // The format is part of the name because two of the cases share the rate 44100.
    const std::string path = tmp.file("click" + std::to_string(c.rate) + std::to_string(c.format));
    // The click sits at exactly two seconds in the file's own frames, for example frame 96000 at
    // 48000 Hz, which is where the range below begins.
    ASSERT_TRUE(testaudio::write(path, c.format, c.rate, 2, c.rate * 5, testaudio::click(c.rate * 2)));
    const auto out = decodeAll(path, 44100, 1, 2.0, 1.0);
    ASSERT_EQ(out.size(), 44100u);
    // The click must be the first sample of the range, with one frame of slack.
    EXPECT_LE(peakIndex(out), 1u);
    // Guards the check above: silence would also report its peak at index 0.
    EXPECT_GT(std::fabs(out[peakIndex(out)]), 0.3f);
  }
}

TEST(AudioDecoderTest, ShortFilesEndEarlyAndNativeFormatPassesThrough) {
  tarvo::testing::TempFolder tmp;
  const std::string path = tmp.file("short.wav");
  // 9600 frames at 96000 Hz last 0.1 s. Channel c holds 0.25 * c, so the three channels read 0,
  // 0.25 and 0.5.
  ASSERT_TRUE(testaudio::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 96000, 3, 9600,
                               [](int64_t, int c) { return 0.25 * c; }));
  AudioDecoder d;
  ASSERT_TRUE(d.open(path, AudioDecoder::kNative, AudioDecoder::kNative));
  EXPECT_EQ(d.rate(), 96000);
  EXPECT_EQ(d.channels(), 3);
  EXPECT_NEAR(d.duration(), 0.1, 1e-6);
  std::vector<float> out;
  ASSERT_TRUE(d.readAll(out, 100000));
  // The result is interleaved and counted in samples, not frames: 9600 * 3 = 28800, well under the
  // limit passed to readAll.
  ASSERT_EQ(out.size(), 9600u * 3);
  // Frame 100, third channel: a frame starts at its index times the channel count.
  EXPECT_NEAR(out[3 * 100 + 2], 0.5f, 1e-4);
}

TEST(AudioDecoderTest, RefusesWhatIsNotAudio) {
  tarvo::testing::TempFolder tmp;
  testaudio::put(tmp.file("empty.wav"), std::string());
  testaudio::put(tmp.file("text.wav"), std::string("this is not a sound\n"));
  testaudio::put(tmp.file("zeros.wav"), "XXXX" + std::string(5000, '\0'));
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a decoder that did so would hang the test.
  ASSERT_EQ(mkfifo(tmp.file("fifo.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(tmp.file("dir.wav"));
  // The last name is never created, which covers a path that does not exist.
  for (const char* name : {"empty.wav", "text.wav", "zeros.wav", "fifo.wav", "dir.wav", "missing.wav"}) {
    SCOPED_TRACE(name);
    AudioDecoder d;
    std::string error;
    EXPECT_FALSE(d.open(tmp.file(name), 44100, 1, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(AudioDecoderTest, BadRangesAreRefused) {
  tarvo::testing::TempFolder tmp;
  const std::string path = tmp.file("a.wav");
  ASSERT_TRUE(
      testaudio::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410, testaudio::sine(1, 1)));
  // NaN compares false with everything, so a plain test for a negative start would let it through.
  for (double start : {-1.0, double(NAN), double(INFINITY)}) {
    AudioDecoder d;
    ASSERT_TRUE(d.open(path, 44100, 1));
    EXPECT_FALSE(d.setRange(start, 1));
    float buf[16];
    // After a refused range the decoder reports an error; it does not fall back to reading from
    // the start of the file.
    EXPECT_EQ(d.read(buf, 16), -1);
  }
}

namespace {

// Deterministic noise: a window that lands a frame off does not match.
testaudio::Signal noise() {
  // The value depends only on the frame and channel, so no state is carried between calls. f * 2 +
  // c gives the two channels of a stereo file different inputs, and the unsigned products wrap by
  // design of the language.
  return [](int64_t f, int c) {
    uint32_t x = static_cast<uint32_t>(f * 2 + c) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The low 16 bits map to the range from -1 to just under 1 and are then scaled by 0.3: 0 gives
    // -0.3, 32768 gives 0 and 49152 gives 0.15.
    return 0.3 * (double(x & 0xFFFF) / 32768.0 - 1.0);
  };
}

// Drops the Xing or Info frame at the start: a file whose frames carry no table of contents.
void dropTagFrame(const std::string& path) {
  auto b = testaudio::bytes(path);
  const std::string tags[] = {"Xing", "Info"};
  for (const std::string& t : tags) {
    // Only the first 200 bytes are searched, or fewer in a shorter file, so that the same letters
    // deep in the audio data are not taken for a tag.
    auto at = std::search(b.begin(), b.begin() + std::min<size_t>(b.size(), 200), t.begin(), t.end());
    if (at == b.begin() + std::min<size_t>(b.size(), 200)) continue;
    // 0xFF is the first byte of an MPEG frame's sync pattern. If anything else came first, the cut
    // below would start in the wrong place.
    ASSERT_EQ(b[0], 0xFF) << "the tag frame starts the file";
    const auto header = tarvo::MpegAudioFrameScan::parseHeader(b.data());
    ASSERT_TRUE(header);
    // The whole first frame goes, not just the tag inside it, so the file then begins at the next
    // frame.
    b.erase(b.begin(), b.begin() + header->length);
    testaudio::put(path, b);
    return;
  }
  FAIL() << "no tag frame";
}

}  // namespace

// A window far into bare MPEG audio holds the same samples as a decode of the
// whole file at that time, to the frame: constant and variable bit rates, with
// and without the Xing or Info frame that holds a table of contents.
TEST(AudioDecoderTest, FarWindowsOfMpegAudioMatchTheWholeDecode) {
  tarvo::testing::TempFolder tmp;
  struct Case {
    const char* what;
    int rate, bitrateMode;
    bool dropTag;
  } cases[] = {
      {"vbr with toc", 44100, SF_BITRATE_MODE_VARIABLE, false},
      {"vbr without toc", 44100, SF_BITRATE_MODE_VARIABLE, true},
      {"cbr with info", 44100, SF_BITRATE_MODE_CONSTANT, false},
      {"cbr without info", 44100, SF_BITRATE_MODE_CONSTANT, true},
      {"mpeg-2 vbr without toc", 22050, SF_BITRATE_MODE_VARIABLE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp.file(std::string(c.what) + ".mp3");
    ASSERT_TRUE(testaudio::write(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, c.rate, 2, c.rate * 20,
                                 noise(), c.bitrateMode));
    if (c.dropTag) dropTagFrame(path);
    // The native rate keeps the resampler out of the comparison, so frame i of a window can be set
    // against one frame of the whole decode.
    const auto whole = decodeAll(path, AudioDecoder::kNative, 1);
    ASSERT_GT(whole.size(), size_t(c.rate) * 19);
    for (double start : {0.25, 7.0, 17.3}) {
      SCOPED_TRACE(start);
      const auto window = decodeAll(path, AudioDecoder::kNative, 1, start, 2.0);
      // Rounding matters where the product is not whole: 0.25 s at 22050 Hz is 5512.5 and becomes
      // 5513. It also keeps a product just below a whole number from losing a frame.
      const size_t from = size_t(std::llround(start * c.rate));
      ASSERT_EQ(window.size(), size_t(2 * c.rate));
      float worst = 0;
      for (size_t i = 0; i < window.size(); ++i)
        worst = std::max(worst, std::fabs(window[i] - whole[from + i]));
      // The noise swings by up to 0.3 and neighbouring frames are unrelated, so a window one frame
      // off would exceed this limit by far.
      EXPECT_LT(worst, 1e-4f);
    }
  }
}
