/*
 * Checks the waveform pipeline from sound file to PNG tiles with generated audio, covering sample
 * levels, layout numbers, painted pixels, notification order, cancelling and folder cleaning. Most
 * fixture tests write a file into a temporary folder, start a render job, then drain the main
 * loop, where the job's posts wait until delivered. Observers collect those posts in one shared
 * list, which the tests read as tile and display events or as progress percentages. A post shows
 * up in that list only after a drain, so assertions on notifications must follow one.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/preview/PreviewPlayer.h"
#include "importexport/trim/ImportTrimView.h"
#include "importexport/trim/WaveformAnalyzer.h"
#include "importexport/trim/WaveformRender.h"
#include "importexport/trim/WaveformTiles.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

constexpr int kWave16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

namespace N = ImportExportNotifications;

struct Heard {
  std::string name;
  Value object;
};

// Runs jobs on the test's thread and collects what reaches the main thread.
struct WaveformRenderTest : ::testing::Test {
  testing::TempFolder dir;
  std::vector<Heard> heard;
  // The observers capture this, so TearDown drops the tokens while the fixture still exists.
  std::vector<ObserverToken> tokens;

  void SetUp() override {
    // The main loop and notification centre are process-wide, so work or observers left by an
    // earlier test would otherwise leak into heard.
    RunLoop::main().resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
    for (const char* name : {N::kPopupImporttrimWaveformProgress, N::kPopupImporttrimWaveformUpdate,
                             N::kPopupImporttrimWaveformDisplay, N::kPopupImporttrimWaveformError})
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
        heard.push_back({n.name, n.object});
      }));
  }
  void TearDown() override {
    tokens.clear();
    RunLoop::main().resetForTests();
  }
  // Keeps turning the main loop until a pass reports nothing done, so posts queued by other posts
  // are delivered too.
  void drain() {
    while (RunLoop::main().runOnce(0)) {
    }
  }
  // Returns the renderer after its posts have arrived, so a caller can compare its layout and tile
  // paths with what was heard.
  std::shared_ptr<WaveformRender> run(const std::string& file, float duration, int scale) {
    auto r = WaveformRender::create(dir.path(), scale);
    r->createwaveformimages(file, duration);
    drain();
    return r;
  }
  // Leaves progress posts out, so order checks do not depend on how often a job reports progress.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& h : heard)
      if (h.name != N::kPopupImporttrimWaveformProgress) out.push_back(h.name);
    return out;
  }
  // Collects the progress values of one action in the order of arrival, which lets a test check
  // the first and last.
  std::vector<int> percents(const char* action) const {
    std::vector<int> out;
    for (auto& h : heard)
      if (h.name == N::kPopupImporttrimWaveformProgress && h.object.stringFor("action") == action)
        out.push_back(static_cast<int>(h.object.intFor("value")));
    return out;
  }
};

// Gives -1 x -1 for a file that cannot be read, so a missing tile fails the size comparison. Cairo
// returns an error surface rather than null, which is why the destroy runs on both paths.
std::pair<int, int> pngSize(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{-1, -1};
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  cairo_surface_destroy(s);
  return size;
}

TEST(WaveformAnalyzerTest, LevelsAndColumnRates) {
  // Full scale is 0 dB and silence is held at a floor of -50 dB instead of minus infinity. 3277 /
  // 32768 is about 0.1, and 20 log10(0.1) is -20 dB.
  EXPECT_EQ(WaveformAnalyzer::level(-32768), 0.0f);
  EXPECT_EQ(WaveformAnalyzer::level(0), -50.0f);
  EXPECT_NEAR(WaveformAnalyzer::level(3277), -20.0f, 0.01f);
  // At 100 columns a second, scale 2 asks for 200 values a second: 44100 / 200 = 220.5, cut to
  // 220. Scale 1 gives 44100 / 100 = 441.
  EXPECT_EQ(WaveformAnalyzer::samplesPerValue(44100, 5, 2), 220);
  EXPECT_EQ(WaveformAnalyzer::samplesPerValue(44100, 5, 1), 441);
  EXPECT_EQ(WaveformAnalyzer::samplesPerValue(44100, 1, 2), 31);
  EXPECT_EQ(WaveformAnalyzer::columnRate(0.5f), 2200);
  EXPECT_EQ(WaveformAnalyzer::columnRate(-1), 100);
}

TEST(WaveformAnalyzerTest, SixChannelsStepWholeFramesOnChannelZero) {
  WaveformAnalyzer a(6, 9);  // groups of 10 frames
  std::vector<int16_t> frames(6 * 105);
  for (size_t f = 0; f < 105; ++f) {
    frames[f * 6] = 3277;  // -20 dB on channel 0
    // The other channels are near full scale, so a step that drifted off channel 0 would read
    // about 0 dB instead of -20.
    for (int c = 1; c < 6; ++c) frames[f * 6 + c] = 32767;
  }
  // The second argument counts frames, not samples: 105 frames in groups of 10 make ten values.
  a.feed(frames.data(), 105);
  ASSERT_EQ(a.values().size(), 10u) << "five frames left over give nothing";
  for (float v : a.values()) EXPECT_NEAR(v, -20.0f, 0.01f);
}

TEST_F(WaveformRenderTest, StereoFiveSecondsAtScaleTwo) {
  const std::string file = dir.file("stereo.wav");
  // The channels get different tones, 440 Hz on the first and 220 Hz on the second, so their
  // samples are not identical.
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 2, 5 * 44100, [](int64_t i, int c) {
    return testaudio::sine(c ? 220 : 440, 44100, 0.5)(i, c);
  }));
  auto r = run(file, 5.0f, 2);
  // A step of 220 groups 221 frames, and 220500 / 221 leaves 997 whole groups, with two values
  // each for stereo. At four values a point, 1994 / 4 = 498.5 rounds up to 499 points: one tile of
  // 400 and one of 99.
  EXPECT_EQ(r->layout().valueCount, 1994);
  EXPECT_EQ(r->layout().imgcount, 2);
  EXPECT_EQ(r->layout().tileWidth(0), 400);
  EXPECT_EQ(r->layout().tileWidth(1), 99);
  EXPECT_EQ(names(),
            (std::vector<std::string>{N::kPopupImporttrimWaveformUpdate, N::kPopupImporttrimWaveformUpdate,
                                      N::kPopupImporttrimWaveformDisplay}));
  // Tile widths are in points while the PNG is in pixels, so at scale 2 a 400-point tile is 800
  // wide, and the 200-point height becomes 400.
  EXPECT_EQ(pngSize(r->tilePath(0)), std::make_pair(800, 400));
  EXPECT_EQ(pngSize(r->tilePath(1)), std::make_pair(198, 400));
  EXPECT_NE(r->tilePath(0).find("waveform0@2x.png"), std::string::npos);
}

TEST_F(WaveformRenderTest, StereoFiveSecondsAtScaleOne) {
  const std::string file = dir.file("stereo.wav");
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 2, 5 * 44100, testaudio::sine(440, 44100, 0.5)));
  auto r = run(file, 5.0f, 1);
  // Groups of 442 frames give 498 from 220500, hence 996 values. Two values a point make 498
  // points, split 400 + 98.
  EXPECT_EQ(r->layout().valueCount, 996);
  EXPECT_EQ(r->layout().tileWidth(0), 400);
  EXPECT_EQ(r->layout().tileWidth(1), 98);
  EXPECT_EQ(pngSize(r->tilePath(1)), std::make_pair(98, 200));
}

TEST_F(WaveformRenderTest, MonoOneSecondAtScaleTwo) {
  const std::string file = dir.file("mono.wav");
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 1, 44100, testaudio::sine(440, 44100, 0.5)));
  auto r = run(file, 1.0f, 2);
  // One second uses a finer step of 31, so 44100 / 32 gives 1378 values. 1378 / 4 = 344.5 rounds
  // up to 345 points, which fit one tile.
  EXPECT_EQ(r->layout().valueCount, 1378);
  EXPECT_EQ(r->layout().imgcount, 1);
  EXPECT_EQ(r->layout().tileWidth(0), 345);
  const auto rendering = percents("rendering");
  ASSERT_FALSE(rendering.empty());
  EXPECT_EQ(rendering.front(), 0);
  // The display does not wait for 100 percent: with a single tile the last rendering report is 29.
  EXPECT_EQ(rendering.back(), 29);
  EXPECT_EQ(names().back(), N::kPopupImporttrimWaveformDisplay);
}

TEST_F(WaveformRenderTest, LongFileShowsAfterTheThirdTileAndUpdatesEveryLaterOne) {
  const std::string file = dir.file("long.wav");
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 2, 30 * 44100, testaudio::sine(440, 44100, 0.5)));
  auto r = run(file, 30.0f, 1);
  ASSERT_GT(r->layout().imgcount, 3);
  const auto n = names();
  // One update for each tile plus a single display. Index 3 is therefore the display, after the
  // updates of tiles 0, 1 and 2.
  ASSERT_EQ(n.size(), static_cast<size_t>(r->layout().imgcount) + 1);
  EXPECT_EQ(n[3], N::kPopupImporttrimWaveformDisplay);
  EXPECT_EQ(percents("rendering").back(), 100);
}

TEST_F(WaveformRenderTest, SilentFileDrawsEmptyColumns) {
  const std::string file = dir.file("silent.wav");
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 1, 44100, [](int64_t, int) { return 0.0; }));
  auto r = run(file, 1.0f, 1);
  ASSERT_EQ(r->layout().imgcount, 1);
  cairo_surface_t* s = cairo_image_surface_create_from_png(r->tilePath(0).c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(s);
  const unsigned char* px = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  long opaque = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
      opaque += reinterpret_cast<const uint32_t*>(px + y * stride)[x] != 0;
  cairo_surface_destroy(s);
  EXPECT_EQ(opaque, 0);
}

TEST_F(WaveformRenderTest, OneColumnsHeightReadFromThePng) {
  // Values of -25 dB against a loudest 0 dB fill half the height about the centre.
  std::vector<float> values(200, -25.0f);
  // On the -50 dB floor, -25 dB is halfway to the loudest 0 dB, so 100 of the 200 rows are filled:
  // rows 50 to 149.
  const auto layout = WaveformTileLayout::make(values.size(), 1);
  const std::string png = dir.file("column.png");
  ASSERT_TRUE(WaveformTilePainter::paint(values, 0.0f, layout, 0, png));
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  const unsigned char* px = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int top = -1, bottom = -1;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    const uint32_t argb = reinterpret_cast<const uint32_t*>(px + y * stride)[20];
    // The top byte is alpha. The threshold of half opacity keeps faint edge rows out of the
    // measured height.
    if ((argb >> 24) > 128) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  cairo_surface_destroy(s);
  EXPECT_EQ(bottom - top + 1, 100);
  EXPECT_EQ(top, 50);
}

TEST_F(WaveformRenderTest, CancelBeforeStartWritesAndPostsNothing) {
  const std::string file = dir.file("mono.wav");
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 1, 44100, testaudio::sine(440, 44100, 0.5)));
  auto r = WaveformRender::create(dir.path(), 2);
  r->cancel();
  r->createwaveformimages(file, 1.0f);
  drain();
  EXPECT_TRUE(heard.empty());
  // The job folder exists as soon as the renderer is created, so it is there to be checked even
  // though the job was cancelled.
  EXPECT_TRUE(std::filesystem::is_empty(r->folder()));
}

TEST_F(WaveformRenderTest, CancelAfterTheJobRanDropsItsQueuedPosts) {
  const std::string file = dir.file("mono.wav");
  ASSERT_TRUE(testaudio::write(file, kWave16, 44100, 1, 44100, testaudio::sine(440, 44100, 0.5)));
  auto r = WaveformRender::create(dir.path(), 2);
  r->createwaveformimages(file, 1.0f);
  r->cancel();  // before the main loop delivers anything
  drain();
  EXPECT_TRUE(heard.empty());
}

// A job's folder is emptied only where it is the app's own: in a folder of
// the user's, what a job's name already holds stays.
TEST_F(WaveformRenderTest, ANewJobNeverEmptiesAFolderThatIsNotTheApps) {
  testing::TempFolder users("waveform-users");  // a folder of no mark
  const std::string first = WaveformRender::create(users.path(), 2)->folder();
  // Job folders are numbered in sequence, so the next name can be prepared in advance. No other
  // renderer may be created in between, or the number would be taken. rfind skips any earlier
  // "job" in the temporary path.
  const std::string next =
      users.path() + "/job" + std::to_string(std::stoi(first.substr(first.rfind("job") + 3)) + 1);
  std::filesystem::create_directories(next);
  testing::writeBytes(next + "/kept", {'x'});
  EXPECT_EQ(WaveformRender::create(users.path(), 2)->folder(), next);
  EXPECT_TRUE(std::filesystem::is_regular_file(next + "/kept"));
  // In the app's own folder a job starts empty.
  const std::string again = WaveformRender::create(dir.path(), 2)->folder();
  const std::string after =
      dir.path() + "/job" + std::to_string(std::stoi(again.substr(again.rfind("job") + 3)) + 1);
  std::filesystem::create_directories(after);
  testing::writeBytes(after + "/stale", {'x'});
  EXPECT_EQ(WaveformRender::create(dir.path(), 2)->folder(), after);
  EXPECT_TRUE(std::filesystem::is_empty(after));
}

// The trim view empties its waveform folder at each showing and hiding, only
// where that folder is the app's own.
TEST_F(WaveformRenderTest, TheTrimViewNeverRemovesAWaveformFolderThatIsNotTheApps) {
  testing::TempFolder users("waveform-users");  // a folder of no mark
  // The same steps run on both folders, and own flips the expected result: the marker file
  // survives in the user's folder and is gone from the app's.
  for (const std::string& folder : {users.path(), dir.path()}) {
    SCOPED_TRACE(folder);
    const bool own = folder == dir.path();
    PreviewPlayer::setSilentForTests(true);
    ASSERT_TRUE(testaudio::write(folder + "/tmpuserkit_1.wav", kWave16, 44100, 1, 44100,
                                 testaudio::sine(440, 44100, 0.5)));
    std::filesystem::create_directories(folder + "/waveform");
    testing::writeBytes(folder + "/waveform/kept", {'x'});
    {
      ImportTrimView trim(folder + "/");
      NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, Value(0));
      ASSERT_TRUE(trim.visible());
      EXPECT_EQ(std::filesystem::exists(folder + "/waveform/kept"), !own);
      // Cancelling and waiting for the queue keeps a running job from touching the folder while
      // the marker is put back for the hiding check.
      if (trim.renderer()) trim.renderer()->cancel();
      DispatchQueue::global().waitIdle();
      testing::writeBytes(folder + "/waveform/kept", {'x'});
      // A post without a value hides the view, while the earlier one with 0 showed it.
      NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay);
      EXPECT_FALSE(trim.visible());
      EXPECT_EQ(std::filesystem::exists(folder + "/waveform/kept"), !own);
      DispatchQueue::global().waitIdle();
      // Drained while the view is still alive, so blocks queued during the showing do not run
      // after it is destroyed.
      drain();
    }
    PreviewPlayer::setSilentForTests(false);
  }
}

TEST_F(WaveformRenderTest, BadAudioEndsInAnErrorOrAnEmptyDisplay) {
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The first 16 bytes hold the RIFF tag, the oversized length, WAVE and the fmt tag. The other 28
  // stay zero, so the format chunk claims a length of 0.
  std::vector<uint8_t> header(44, 0);
  const char* riff = "RIFF\xff\xff\xff\xffWAVEfmt ";
  std::copy(riff, riff + 16, header.begin());
  const std::vector<Bad> cases = {
      {"zero bytes", {}},
      {"text named .wav", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"RIFF size 0xFFFFFFFF, nothing after", header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    testing::writeBytes(dir.file("bad.wav"), c.bytes);
    auto r = run(dir.file("bad.wav"), 1.0f, 2);
    const auto n = names();
    // Either outcome is accepted, but exactly one must come, so whoever waits for the job is told
    // once that it ended.
    ASSERT_EQ(n.size(), 1u);
    EXPECT_TRUE(n[0] == N::kPopupImporttrimWaveformError || n[0] == N::kPopupImporttrimWaveformDisplay);
  }
  // A file of a few frames: no values, one display with no tiles.
  heard.clear();
  // Ten frames are fewer than the 32 that one value needs at this length and scale.
  ASSERT_TRUE(testaudio::write(dir.file("short.wav"), kWave16, 44100, 1, 10,
                               [](int64_t, int) { return 1000 / 32768.0; }));
  auto r = run(dir.file("short.wav"), 1.0f, 2);
  EXPECT_EQ(r->layout().imgcount, 0);
  EXPECT_EQ(names(), std::vector<std::string>{N::kPopupImporttrimWaveformDisplay});
}

}  // namespace
}  // namespace tarvo
