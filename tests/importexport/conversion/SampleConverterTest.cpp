// Conversions: the output format, windows, the copy back to the source,
// newest-request-wins, and a table of bad inputs that never replace a sample.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "importexport/conversion/SampleConverter.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestFiles.h"

using namespace tarvo;

namespace {

// Runs the converter on generated audio files in a temporary folder and inspects the files it
// leaves behind. The helper clears the reports, starts one request and waits for it, so its result
// covers that request alone; tests of overlapping or copied sources start requests themselves.
// Without a window the source stays as it was, while a successful window replaces it with the
// trimmed sample, which is why several tests write the source anew before each run.
struct ConverterTest : ::testing::Test {
  void SetUp() override { RunLoop::main().resetForTests(); }
  tarvo::testing::TempFolder tmp;
  std::vector<std::pair<int, bool>> reports;
  // Declared after the folder and the reports, so it is destroyed before them and its callback
  // cannot reach a dead list.
  SampleConverter converter{[this](const ConversionRequest& r, bool ok, const std::string&) {
    reports.push_back({r.track, ok});
  }};
  std::string source(int n = 1) { return tmp.file("tmpuserkit_" + std::to_string(n) + ".wav"); }
  std::string output(int n = 1) { return tmp.file("userkit_" + std::to_string(n) + ".wav"); }
  // True only for exactly one report that says success; a missing or doubled report counts as
  // failure. Tracks count from 0 and files from 1, so track 0 uses tmpuserkit_1.wav and
  // userkit_1.wav.
  bool convert(std::optional<TrimWindow> window = std::nullopt, int track = 0) {
    reports.clear();
    converter.start({track, source(track + 1), output(track + 1), window, "", false});
    converter.waitForTests();
    return reports.size() == 1 && reports[0].second;
  }
};

// Index of the loudest sample, the first one on a tie and 0 for an empty list. abs works on int
// here, so -32768 does not overflow.
size_t peakIndex(const std::vector<short>& v) {
  size_t best = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (std::abs(v[i]) > std::abs(v[best])) best = i;
  return best;
}

// The CAF 'desc' chunk: rate, 'lpcm', flags, bytes/packet, frames/packet, channels, bits.
struct Desc {
  double rate;
  // One byte more than the four characters copied in; the zeroed struct supplies the terminator
  // that the string comparison needs.
  char format[5];
  uint32_t flags, channels, bits;
};

Desc readDesc(const std::vector<uint8_t>& caf) {
  Desc d{};
  // Starts after the 8-byte file header and tries each byte offset. A match needs 44 bytes: 4 of
  // name, 8 of chunk size and 32 of description. When none is found the result stays all zero,
  // which fails the checks on it.
  for (size_t i = 8; i + 12 + 32 <= caf.size(); ++i) {
    if (std::memcmp(&caf[i], "desc", 4) != 0) continue;
    const uint8_t* p = &caf[i + 12];
    auto be32 = [](const uint8_t* q) {
      // The casts come before the shifts because a byte of 128 or more shifted by 24 would
      // overflow a signed int.
      return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    };
    // The rate is a big-endian double: its bits are put together as an integer in host order, then
    // copied over unchanged.
    uint64_t bits = uint64_t(be32(p)) << 32 | be32(p + 4);
    std::memcpy(&d.rate, &bits, 8);
    std::memcpy(d.format, p + 8, 4);
    d.flags = be32(p + 12);
    // Bytes 16 to 23 hold the two per-packet counts, which are skipped.
    d.channels = be32(p + 24);
    d.bits = be32(p + 28);
    break;
  }
  return d;
}

}  // namespace

TEST_F(ConverterTest, StereoFortyEightKilohertzBecomesThreeSecondsOfMonoCaf) {
  ASSERT_TRUE(testaudio::write(source(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 * 5,
                               testaudio::sine(440, 48000)));
  ASSERT_TRUE(convert());
  const auto info = testaudio::read(output());
  // Five seconds go in and three come out: 3 × 44,100 = 132,300 frames.
  EXPECT_EQ(info.frames, 132300);
  EXPECT_EQ(info.rate, 44100);
  EXPECT_EQ(info.channels, 1);
  // The name ends in .wav, but the content is CAF.
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
  const Desc d = readDesc(testaudio::bytes(output()));
  EXPECT_EQ(d.rate, 44100.0);
  EXPECT_STREQ(d.format, "lpcm");
  EXPECT_EQ(d.flags & 2u, 2u);  // little-endian
  EXPECT_EQ(d.flags & 1u, 0u);  // integer
  EXPECT_EQ(d.bits, 16u);
  EXPECT_EQ(d.channels, 1u);
  EXPECT_FALSE(std::filesystem::exists(output() + ".part"));
}

TEST_F(ConverterTest, WindowsStartOnTheirFrameAndLastTheirRoundedLength) {
  struct Case {
    float start, end;
    int64_t frames;
    // The third window asks for 8.5 s and gets the 3 s limit, 132,300 frames. The second runs from
    // 1,063 to 2,000 ms, and 937 × 44.1 gives 41,322 frames; an unrounded 937.5 ms would give
    // about 41,344, well outside the tolerance of 1.
    double clickAt;  // seconds in the source, -1 for none
  } cases[] = {{0.5f, 3.5f, 132300, 0.5}, {1.0625f, 2.0f, 41322, 1.0625}, {0.5f, 9.0f, 132300, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The click's frame at the source's rate: 0.5 s is frame 24,000 and 1.0625 s is frame 51,000.
    const int64_t at = std::llround(c.clickAt * 48000);
    // Written again for each case, because the previous window replaced the source with its own
    // result.
    ASSERT_TRUE(testaudio::write(source(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 * 5,
                                 testaudio::click(at)));
    ASSERT_TRUE(convert(TrimWindow{c.start, c.end}));
    const auto info = testaudio::read(output());
    EXPECT_NEAR(double(info.frames), double(c.frames), 1.0);
    // 1.0625 s starts at 1,063 ms: the click lands 0.5 ms = 22 frames before frame 0 and is cut.
    if (c.start == 0.5f) {
      EXPECT_LE(peakIndex(info.samples), 1u);
    }
    // After a window the source is the sample.
    EXPECT_EQ(testaudio::bytes(source()), testaudio::bytes(output()));
  }
}

TEST_F(ConverterTest, ShortFilesConvertWholeAndAPlainRunAfterATrimStartsFromTheTrimmedAudio) {
  // 52,920 frames are 1.2 s, below the 3 s limit, so nothing is cut or padded.
  ASSERT_TRUE(testaudio::write(source(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 52920,
                               testaudio::sine(100, 44100)));
  ASSERT_TRUE(convert());
  EXPECT_EQ(testaudio::read(output()).frames, 52920);
  ASSERT_TRUE(testaudio::write(source(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100 * 4,
                               testaudio::click(44100)));
  // The click lies at frame 44,100, exactly 1 s, so it opens the trimmed sample.
  ASSERT_TRUE(convert(TrimWindow{1.0f, 2.0f}));
  const auto trimmed = testaudio::read(output());
  // The original 4 s would give 132,300 frames here; 44,100 shows that the plain run read the
  // trimmed source.
  ASSERT_TRUE(convert());
  const auto again = testaudio::read(output());
  EXPECT_EQ(again.frames, 44100);
  EXPECT_EQ(again.samples, trimmed.samples);
  EXPECT_LE(peakIndex(again.samples), 1u);
}

TEST_F(ConverterTest, OverlappingRequestsOfATrackEndWithTheLaterOne) {
  ASSERT_TRUE(testaudio::write(tmp.file("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100,
                               [](int64_t, int) { return 0.25; }));
  ASSERT_TRUE(testaudio::write(tmp.file("b.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 22050,
                               [](int64_t, int) { return -0.5; }));
  // Repeated because the two requests can interleave differently from one round to the next.
  for (int round = 0; round < 5; ++round) {
    reports.clear();
    converter.start({0, source(), output(), std::nullopt, tmp.file("a.wav"), true});
    // Started without waiting for the first. The second file is half as long, so 22,050 frames
    // tell which request won.
    converter.start({0, source(), output(), std::nullopt, tmp.file("b.wav"), true});
    converter.waitForTests();
    // The overtaken request reports nothing, not even a failure.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(testaudio::read(output()).frames, 22050);
    EXPECT_EQ(testaudio::bytes(source()), testaudio::bytes(tmp.file("b.wav")));
  }
}

TEST_F(ConverterTest, RefusedWindowsKeepEverything) {
  ASSERT_TRUE(
      testaudio::write(source(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100, testaudio::sine(1, 1)));
  testaudio::put(output(), std::string("old sample"));
  const auto sourceBytes = testaudio::bytes(source());
  // Empty, reversed, NaN, infinite and negative windows. Comparisons with NaN are false, so a test
  // for "end is not after start" would not catch it by itself.
  for (TrimWindow w : {TrimWindow{1.0f, 1.0f}, TrimWindow{2.0f, 1.0f}, TrimWindow{NAN, 1.0f},
                       TrimWindow{0.0f, INFINITY}, TrimWindow{-1.0f, 0.5f}}) {
    EXPECT_FALSE(convert(w));
    // The source matters as much as the sample here, since an accepted window would have
    // overwritten it.
    EXPECT_EQ(testaudio::bytes(source()), sourceBytes);
  }
  EXPECT_EQ(testaudio::bytes(output()),
            std::vector<uint8_t>({'o', 'l', 'd', ' ', 's', 'a', 'm', 'p', 'l', 'e'}));
}

// Every bad or odd input is converted within bounds or refused; a refusal
// leaves the previous sample byte-identical and the source untouched.
TEST_F(ConverterTest, BadInputTable) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  auto wav = [](int format, int rate, int channels, int64_t frames,
                testaudio::Signal s = testaudio::sine(440, 44100)) {
    // Captures by value, because the returned function runs long after the parameters are gone.
    return [=](const std::string& p) { testaudio::write(p, format, rate, channels, frames, s); };
  };
  // Writes a good 16-bit stereo WAV, lets the caller damage its bytes and stores it again. The
  // offsets used below rely on the plain header: RIFF size at 4, channels at 22, rate at 24, data
  // size at 40.
  auto patched = [](std::function<void(std::vector<uint8_t>&)> fix) {
    return [=](const std::string& p) {
      testaudio::write(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100, testaudio::sine(440, 44100));
      auto b = testaudio::bytes(p);
      fix(b);
      testaudio::put(p, b);
    };
  };
  const std::vector<Case> cases = {
      {"zero bytes", [](const std::string& p) { testaudio::put(p, std::string()); }},
      {"header only", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0)},
      {"text named .wav",
       [](const std::string& p) { testaudio::put(p, std::string("RIFF? no, just text\n")); }},
      {"truncated", patched([](auto& b) { b.resize(b.size() / 3); })},
      {"riff size 0xffffffff", patched([](auto& b) { std::memset(&b[4], 0xff, 4); })},
      {"data size beyond the file", patched([](auto& b) { std::memset(&b[40], 0x7f, 4); })},
      {"zero channels", patched([](auto& b) {
         // The channel count is a two-byte field, so both bytes are cleared.
         b[22] = 0;
         b[23] = 0;
       })},
      {"zero hertz", patched([](auto& b) { std::memset(&b[24], 0, 4); })},
      {"nan samples", wav(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 44100,
                          [](int64_t f, int) { return f % 3 ? NAN : 2.0; })},
      {"8-bit", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 44100, 1, 44100)},
      {"24-bit", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 44100)},
      {"32-bit int", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_32, 44100, 2, 44100)},
      {"64-bit float", wav(SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, 2, 44100)},
      {"6 channels", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6, 44100)},
      {"8 channels", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 8, 44100)},
      {"8 kHz", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 8000 * 4)},
      {"11.025 kHz", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 2, 11025 * 4)},
      {"88.2 kHz", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 88200, 2, 88200 * 4)},
      {"192 kHz", wav(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 192000, 2, 192000 * 4)},
      {"one hour",
       [](const std::string& p) {
         // A header for an hour of 8 kHz mono 8-bit over a sparse file of silence.
         testaudio::write(p, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 0, testaudio::sine(1, 1));
         auto b = testaudio::bytes(p);
         const uint32_t data = 8000u * 3600u;
         // The RIFF size leaves out its own first 8 bytes: with a 44-byte header it is 28,800,000
         // + 36.
         const uint32_t riff = data + uint32_t(b.size()) - 8;
         std::memcpy(&b[4], &riff, 4);
         // With no samples written, the header's last four bytes are the data size.
         std::memcpy(&b[b.size() - 4], &data, 4);
         testaudio::put(p, b);
         // Growing the file adds the hour's 28.8 million bytes as zeros without building them in
         // memory.
         std::filesystem::resize_file(p, b.size() + data);
       }},
      {"aiff nan rate",
       [](const std::string& p) {
         testaudio::write(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, 4410, testaudio::sine(1, 1));
         auto b = testaudio::bytes(p);
         // In a COMM chunk the name, size, channels, frame count and bit depth take 16 bytes, and
         // the 10-byte sample rate follows.
         for (size_t i = 0; i + 4 < b.size(); ++i)
           if (std::memcmp(&b[i], "COMM", 4) == 0) std::memset(&b[i + 16], 0x7f, 10);
         testaudio::put(p, b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for every row, since a row that converts replaces it.
    testaudio::put(output(), std::string("previous sample"));
    c.make(source());
    const auto sourceBytes = testaudio::bytes(source());
    const bool ok = convert();
    const auto info = testaudio::read(output());
    // The table does not say which rows must convert. Either outcome passes as long as its own
    // conditions hold.
    if (ok) {
      EXPECT_GT(info.frames, 0);
      // At most 3 s, which also bounds the one-hour file.
      EXPECT_LE(info.frames, 132300);
      EXPECT_EQ(info.rate, 44100);
      EXPECT_EQ(info.channels, 1);
    } else {
      EXPECT_EQ(testaudio::bytes(output()), std::vector<uint8_t>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ',
                                                                  's', 'a', 'm', 'p', 'l', 'e'}));
    }
    // Holds after a success as well, because no window was given.
    EXPECT_EQ(testaudio::bytes(source()), sourceBytes);
    EXPECT_FALSE(std::filesystem::exists(output() + ".part"));
  }
}

// A second of a tone, a second of NaN and infinities, a second of the tone:
// the middle second is silence, the tone on either side keeps its level.
TEST_F(ConverterTest, NonFiniteSamplesOfAFloatFileBecomeSilence) {
  struct Case {
    const char* what;
    int format, rate, channels;
  } cases[] = {
      {"32-bit float mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1},
      {"64-bit float stereo", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, 2},
      {"32-bit float stereo at 48 kHz", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testaudio::Signal tone = testaudio::sine(441, c.rate, 0.5);
    // The index moves by one per channel, so in stereo different values meet in a frame. At f % 4
    // = 2 they are -INFINITY and INFINITY, whose sum is NaN, so cleaning up after the mix would
    // face another case than before it.
    const double nonFinite[4] = {INFINITY, NAN, -INFINITY, INFINITY};
    ASSERT_TRUE(testaudio::write(source(), c.format, c.rate, c.channels, 3 * c.rate, [&](int64_t f, int ch) {
      return f >= c.rate && f < 2 * c.rate ? nonFinite[(f + ch) % 4] : tone(f, ch);
    }));
    ASSERT_TRUE(convert());
    const auto info = testaudio::read(output());
    ASSERT_EQ(info.frames, 132300);
    auto peak = [&](int64_t from, int64_t to) {
      int best = 0;
      for (int64_t i = from; i < to; ++i) best = std::max(best, std::abs(int(info.samples[size_t(i)])));
      return best;
    };
    // Away from the edges, where resampling blends the two.
    EXPECT_EQ(peak(44100 + 1000, 88200 - 1000), 0);
    // Both stretches keep 1,000 frames away from the edges: 1,000 to 43,100 in the first second
    // and 89,200 to 131,300 in the third.
    for (int64_t start : {1000, 88200 + 1000}) {
      // Half of full scale is about 16,384. Stereo has the same tone in both channels, so mixing
      // down keeps that level.
      EXPECT_NEAR(peak(start, start + 42100), 0.5 * 32767, 400) << start;
    }
  }
}

TEST_F(ConverterTest, AFailedCopyOfANewSourceKeepsSampleAndSource) {
  ASSERT_TRUE(
      testaudio::write(source(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410, testaudio::sine(1, 1)));
  testaudio::put(output(), std::string("previous"));
  testaudio::put(tmp.file("bad.wav"), std::string("not audio"));
  const auto sourceBytes = testaudio::bytes(source());
  reports.clear();
  // The present source would convert by itself; only the new file is bad, so the failure has to
  // come before the source is overwritten.
  converter.start({0, source(), output(), std::nullopt, tmp.file("bad.wav"), true});
  converter.waitForTests();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].second);
  EXPECT_EQ(testaudio::bytes(source()), sourceBytes);
  // -1 frames means that the output cannot be read as audio: it is still the text put there.
  EXPECT_EQ(testaudio::read(output()).frames, -1);
  EXPECT_TRUE(std::filesystem::exists(tmp.file("bad.wav")));
}

TEST(PreviewPlayerTest, ExistsWhenTheFileDecodesAndRestartsFromZero) {
  PreviewPlayer::setSilentForTests(true);
  tarvo::testing::TempFolder tmp;
  testaudio::put(tmp.file("text.wav"), std::string("text"));
  // Text that does not decode and a missing file give the same null, so a caller needs only one
  // check.
  EXPECT_EQ(PreviewPlayer::create(tmp.file("text.wav")), nullptr);
  EXPECT_EQ(PreviewPlayer::create(tmp.file("missing.wav")), nullptr);
  ASSERT_TRUE(testaudio::write(tmp.file("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 22050 * 2,
                               testaudio::sine(440, 22050)));
  auto p = PreviewPlayer::create(tmp.file("a.wav"));
  ASSERT_NE(p, nullptr);
  // 44,100 frames at 22,050 Hz are 2 s.
  EXPECT_NEAR(p->duration(), 2.0, 1e-6);
  EXPECT_FALSE(p->isPlaying());
  p->play();
  EXPECT_TRUE(p->isPlaying());
  p->setCurrentTime(1.5);
  // Checked while playing, so this tolerance relies on the silent player's position not moving on
  // between the two calls.
  EXPECT_NEAR(p->currentTime(), 1.5, 1e-9);
  p->setCurrentTime(0);
  EXPECT_EQ(p->currentTime(), 0.0);
  // Going back to the start does not stop playback; only stop() does here.
  EXPECT_TRUE(p->isPlaying());
  p->stop();
  EXPECT_FALSE(p->isPlaying());
}
