// The video exporter: snapshots every second physics step, numbered when they
// are scheduled; the movie probed back (H.264 800 x 450, frame n at n/30 s, an
// AAC sound track); a missing or unreadable snapshot drawn as the last one
// found; the 800 x 450 band of the 800 x 600 drawing; nothing encoded without
// a snapshot or a writer; a failed sound pass keeping the silent movie; a
// close in the middle leaving no snapshots, no movie and no end; the poster
// and its player.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/shell/UIController.h"
#include "audioengine/recording/LiveRecController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/export/AacTestSupport.h"
#include "importexport/video/MFrames.h"
#include "importexport/video/MovieOpener.h"
#include "importexport/video/MoviePosterView.h"
#include "importexport/video/MovieProbe.h"
#include "importexport/video/VideoExportInstaller.h"
#include "importexport/video/VideoFrameDrawer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "stage/StageFixture.h"

namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;
using videotest::brightness;

class VideoExport : public stagetest::StageTest {
 protected:
  std::shared_ptr<MStage> stage;
  std::shared_ptr<MObjectBasic> marker;
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> observers;

  void SetUp() override {
    StageTest::SetUp();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    stage = std::shared_ptr<MStage>(makeStage().release());
    UIController::instance().stage = stage;
    VideoExportInstaller::install();
    for (const char* name : {N::kVideoexportStart, N::kVideoexportEnd})
      observers.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          name, [this, name](const tarvo::Notification&) { posted.push_back(name); }));
  }
  void TearDown() override {
    MFrames::instance().recording_close();
    observers.clear();
    VideoExportInstaller::uninstall();
    UIController::instance().stage.reset();
    marker.reset();
    stage.reset();
    MovieOpener::setLauncher(nullptr);
    tarvo::RunLoop::main().resetForTests();
    StageTest::TearDown();
  }

  int count(const char* name) const { return int(std::count(posted.begin(), posted.end(), name)); }

  // One physics step, then the main queue (where the snapshot is saved).
  void step() {
    frames(*stage, 1);
    tarvo::RunLoop::main().advance(0);
  }
  // Steps with a still ball moved to x = 200 + 150 n before the step that
  // stores snapshot n (every second step stores one).
  void recordmarker(int steps) {
    if (marker) stage->removeobject(marker);
    marker = ball(*stage, 0, 1, 200, 384, 0.5f);
    MFrames::instance().recording_start();
    for (int i = 0; i < steps; ++i) {
      cpBodySetPosition(marker->body, cpv(200 + 150 * (i / 2), MStage::kWorldHeight - 384));
      step();
    }
    MFrames::instance().recording_stop();
  }
  static void writesound(double seconds) {
    aactest::writeChirp(LiveRecController::instance().temporaryFilePath(), seconds);
  }
  // Runs the loop until the encoding ends (the worker reports on the main queue).
  static void encode() {
    MFrames& f = MFrames::instance();
    f.encoding_start();
    for (int i = 0; i < 60000 && f.isencoding(); ++i) {
      tarvo::RunLoop::main().advance(0.05);
      if (f.isencoding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(f.isencoding());
  }
  // Where the marker ball of snapshot n shows in a frame.
  static int markerx(int n) { return int((200 + 150 * n) * 600.0 / 768.0); }
  static constexpr int kMarkerRow = int(384 * 600.0 / 768.0) - VideoFrameDrawer::kBandTop;
};

TEST_F(VideoExport, FiveStepsStoreSnapshotsZeroToTwoAndMakeThreeFrames) {
  writesound(1.0);
  ball(*stage, 0, 0, 512, 200);
  MFrames::instance().recording_start();
  for (int i = 0; i < 5; ++i) step();
  MFrames::instance().recording_stop();
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(fs::is_regular_file(MFrames::snapshotpath(n))) << n;
  EXPECT_FALSE(fs::exists(MFrames::snapshotpath(3)));
  EXPECT_EQ(MFrames::instance().inc(), 5);

  encode();
  EXPECT_EQ(MFrames::instance().framescount(), 3);
  EXPECT_EQ(count(N::kVideoexportStart), 1);
  EXPECT_EQ(count(N::kVideoexportEnd), 1);
  EXPECT_FALSE(fs::exists(MFrames::snapshotfolder()));
  EXPECT_FALSE(fs::exists(MFrames::scratchmoviepath()));

  const videotest::Movie m = videotest::probe(MFrames::moviepath());
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.videocodec, "h264");
  EXPECT_EQ(m.width, 800);
  EXPECT_EQ(m.height, 450);
  EXPECT_EQ(m.audiocodec, "aac");
  ASSERT_EQ(m.frames.size(), 2u);
  EXPECT_NEAR(m.frames[0].seconds, 1.0 / 30, 1e-6);
  EXPECT_NEAR(m.frames[1].seconds, 2.0 / 30, 1e-6);
  EXPECT_NE(MFrames::instance().movieplayer(), nullptr);
}

// Snapshot 2 missing or unreadable: frame 2 shows snapshot 1 again, frame 3 its own.
TEST_F(VideoExport, AMissingSnapshotDrawsTheLastOneFound) {
  for (bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "missing");
    posted.clear();
    writesound(1.0);
    recordmarker(7);  // snapshots 0..3, 3.5 -> 4 frames counted
    if (unreadable)
      std::ofstream(MFrames::snapshotpath(2), std::ios::trunc) << "not a snapshot";
    else
      fs::remove(MFrames::snapshotpath(2));
    encode();
    EXPECT_EQ(MFrames::instance().framescount(), 4);
    const videotest::Movie m = videotest::probe(MFrames::moviepath());
    ASSERT_EQ(m.frames.size(), 3u);
    const int bg = brightness(m.frames[0].pixel(40, 40));
    auto lit = [&](const videotest::MovieFrame& f, int n) {
      return brightness(f.pixel(markerx(n), kMarkerRow)) > bg + 200;
    };
    EXPECT_TRUE(lit(m.frames[0], 1));
    EXPECT_TRUE(lit(m.frames[1], 1));  // snapshot 1 again
    EXPECT_FALSE(lit(m.frames[1], 2));
    EXPECT_TRUE(lit(m.frames[2], 3));
    EXPECT_FALSE(lit(m.frames[2], 1));
    EXPECT_EQ(MFrames::instance().lastvalidframe(), 3);
  }
}

// The frame is the band of rows 75..524 of the 800 x 600 drawing.
TEST(VideoFrameBand, KeepsRows75To524) {
  auto drawing = tarvo::Image::blank(800, 600);
  cairo_t* cr = cairo_create(drawing->surface());
  const struct {
    int row;
    double r, g, b;
  } marks[] = {{74, 0, 0, 1}, {75, 1, 0, 0}, {524, 0, 1, 0}, {525, 1, 1, 1}};
  for (const auto& mk : marks) {
    cairo_set_source_rgb(cr, mk.r, mk.g, mk.b);
    cairo_rectangle(cr, 0, mk.row, 800, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  auto band = VideoFrameDrawer::band(*drawing);
  ASSERT_EQ(band->pixelWidth(), 800);
  ASSERT_EQ(band->pixelHeight(), 450);
  for (int x : {0, 400, 799}) {
    EXPECT_EQ(band->pixel(x, 0), 0xffff0000u) << x;
    EXPECT_EQ(band->pixel(x, 449), 0xff00ff00u) << x;
    EXPECT_EQ(band->pixel(x, 1), 0u) << x;
  }
}

// The stage's point at drawing row 75 (y = 96 of 768) is the frame's first row.
TEST_F(VideoExport, StageRow96IsTheFramesFirstRow) {
  stage->objectsadd(MObjectLine::make(stage.get(), cpv(0, 96), cpv(1024, 96), 1));
  stage->physic_loop_updaterender();
  auto drawing = VideoFrameDrawer::drawing(*stage);
  ASSERT_EQ(drawing->pixelWidth(), 800);
  ASSERT_EQ(drawing->pixelHeight(), 600);
  auto band = VideoFrameDrawer::band(*drawing);
  const int bg = brightness(band->pixel(400, 200) & 0xffffff);
  EXPECT_GT(brightness(band->pixel(400, 0) & 0xffffff), bg + 100);
  EXPECT_EQ(band->pixel(400, 0), drawing->pixel(400, 75));
}

TEST_F(VideoExport, NoSnapshotEncodesNothing) {
  writesound(1.0);
  MFrames::instance().recording_start();
  MFrames::instance().recording_stop();
  encode();
  EXPECT_EQ(MFrames::instance().framescount(), 0);
  EXPECT_FALSE(fs::exists(MFrames::moviepath()));
  EXPECT_EQ(count(N::kVideoexportEnd), 1);
  EXPECT_EQ(MFrames::instance().movieplayer(), nullptr);
}

// The exporter's scratch lies in the app's own folder: files of those names
// in Documents (Documents/.data/recording/1, recordingtmp.mov) are the
// user's, and a movie there is replaced only by a new one.
TEST_F(VideoExport, NothingEncodedAndACloseLeaveTheFilesInDocuments) {
  const std::string docs = MFrames::getdocumentpath();
  const std::vector<std::string> theirs = {docs + "/recording.mov", docs + "/recordingtmp.mov",
                                           docs + "/.data/recording/1"};
  fs::create_directories(docs + "/.data/recording");
  for (const std::string& f : theirs) std::ofstream(f) << "mine";
  writesound(1.0);
  encode();
  EXPECT_EQ(count(N::kVideoexportEnd), 1);
  MFrames::instance().recording_close();
  for (const std::string& f : theirs) {
    std::ifstream in(f);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "mine") << f;
  }
  for (const std::string& f : theirs) fs::remove(f);
}

TEST_F(VideoExport, AFailedSoundPassKeepsTheSilentMovie) {
  fs::remove(LiveRecController::instance().temporaryFilePath());
  recordmarker(5);
  encode();
  const videotest::Movie m = videotest::probe(MFrames::moviepath());
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.videocodec, "h264");
  EXPECT_EQ(m.audiocodec, "");
  ASSERT_EQ(m.frames.size(), 2u);
  EXPECT_NEAR(m.frames[0].seconds, 1.0 / 30, 1e-6);
  EXPECT_NEAR(m.frames[1].seconds, 2.0 / 30, 1e-6);
  EXPECT_FALSE(fs::exists(MFrames::scratchmoviepath()));
  EXPECT_EQ(count(N::kVideoexportEnd), 1);
  EXPECT_NE(MFrames::instance().movieplayer(), nullptr);
}

// A movie that cannot be written: the encoding ends (isencoding cleared, one
// end) with no movie and no poster, and the snapshots go.
TEST_F(VideoExport, AWriterThatCannotBeginEndsTheEncoding) {
  writesound(1.0);
  recordmarker(5);
  fs::create_directories(fs::path(MFrames::moviepath()) / "taken");
  encode();
  EXPECT_FALSE(MFrames::instance().isencoding());
  EXPECT_EQ(count(N::kVideoexportEnd), 1);
  EXPECT_EQ(MFrames::instance().movieplayer(), nullptr);
  EXPECT_FALSE(fs::exists(MFrames::snapshotfolder()));
  EXPECT_TRUE(fs::is_directory(MFrames::moviepath()));
  fs::remove_all(MFrames::moviepath());
}

TEST_F(VideoExport, CloseMidEncodeLeavesNoFolderNoMovieAndNoEnd) {
  writesound(2.0);
  recordmarker(41);  // 21 frames counted
  MFrames& f = MFrames::instance();
  f.encoding_start();
  tarvo::RunLoop::main().advance(0.35);  // three frames drawn
  EXPECT_EQ(f.frame(), 4);
  f.recording_close();
  EXPECT_FALSE(f.isencoding());
  EXPECT_FALSE(fs::exists(MFrames::snapshotfolder()));
  for (int i = 0; i < 50; ++i) tarvo::RunLoop::main().advance(0.1);
  EXPECT_EQ(f.frame(), 4);
  EXPECT_EQ(count(N::kVideoexportStart), 1);
  EXPECT_EQ(count(N::kVideoexportEnd), 0);
  EXPECT_FALSE(fs::exists(MFrames::moviepath()));
  EXPECT_FALSE(fs::exists(MFrames::scratchmoviepath()));
  EXPECT_EQ(f.movieplayer(), nullptr);
}

// The poster: the movie's first picture under a play sign, in the view the
// popup handed over, ceil(416 u) x ceil(234 u); a tap opens the movie with
// xdg-open. Pictures at screen scale 1 and 2 go to the build folder.
TEST_F(VideoExport, PosterShowsTheMovieAndOpensIt) {
  writesound(1.0);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    tarvo::Window window(tarvo::Window::Options{{500, 300}, scale, true});
    auto holder = std::make_shared<tarvo::View>(tarvo::Rect{20, 20, 460, 260});
    holder->setBackgroundColor(tarvo::Color{0.2, 0.26, 0.28, 1});
    window.rootView().addSubview(holder);
    MFrames::instance().videoplayer_setview(holder);
    recordmarker(5);
    encode();
    auto poster = MFrames::instance().movieplayer();
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(poster->superview(), holder.get());
    EXPECT_EQ(poster->frame().size.width, 416);
    EXPECT_EQ(poster->frame().size.height, 234);
    const std::string png =
        std::string(TARVO_BINARY_DIR) + "/video_poster_" + std::to_string(int(scale)) + "x.png";
    ASSERT_TRUE(window.snapshotPNG(png));
    auto img = window.render();
    const double s = scale;
    // The marker of snapshot 1 at its place, scaled from 800 x 450 to 416 x 234.
    const double k = 416.0 / 800.0;
    const uint32_t at = img->pixel(int((20 + markerx(1) * k) * s), int((20 + kMarkerRow * k) * s));
    const uint32_t off = img->pixel(int((20 + 30) * s), int((20 + 30) * s));
    EXPECT_GT(brightness(at & 0xffffff), brightness(off & 0xffffff) + 200);
    // The play sign's white triangle at the centre.
    const uint32_t centre = img->pixel(int((20 + 208) * s), int((20 + 117) * s));
    EXPECT_GT(brightness(centre & 0xffffff), 600);

    std::vector<std::vector<std::string>> launched;
    MovieOpener::setLauncher([&](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    });
    poster->touchesEnded({}, tarvo::Event{});
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", MFrames::moviepath()}));
    MFrames::instance().recording_close();
    EXPECT_EQ(poster->superview(), nullptr);
    posted.clear();
  }
}

TEST(MovieOpenerTest, RefusesMissingAndRelativePaths) {
  int launches = 0;
  MovieOpener::setLauncher([&](const std::vector<std::string>&) { return ++launches > 0; });
  EXPECT_FALSE(MovieOpener::open("/nonexistent/recording.mov"));
  EXPECT_FALSE(MovieOpener::open("-recording.mov"));
  EXPECT_FALSE(MovieOpener::open(""));
  EXPECT_EQ(launches, 0);
  MovieOpener::setLauncher(nullptr);
}

}  // namespace

namespace {

TEST_F(VideoExport, WriteImagePutsAJpegInDocumentsAndNeverReplacesTheUsers) {
  const std::string path = MFrames::getdocumentpath() + "/image.jpg";
  fs::create_directories(MFrames::getdocumentpath());
  fs::remove(path);
  const tarvo::ImageRef picture = tarvo::Image::blank(40, 30);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(MFrames::writeimage(*picture));
  const tarvo::ImageRef read = tarvo::Image::fromFile(path);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->pixelWidth(), 40);
  EXPECT_EQ(read->pixelHeight(), 30);

  // A file of that name is the user's: it stays as it was; so does one named
  // as a scratch file of an earlier writer was.
  std::ofstream(MFrames::getdocumentpath() + "/.image.jpg.part") << "mine too";
  {
    std::ofstream mine(path, std::ios::trunc);
    mine << "my notes";
  }
  EXPECT_FALSE(MFrames::writeimage(*picture));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "my notes");
  for (const auto& entry : fs::directory_iterator(MFrames::getdocumentpath()))
    EXPECT_EQ(entry.path().filename().string().find(".image.jpg.tarvo-tmp-"), std::string::npos)
        << entry.path();
  std::ifstream part(MFrames::getdocumentpath() + "/.image.jpg.part");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(part)), std::istreambuf_iterator<char>()),
            "mine too");
  fs::remove(path);
  fs::remove(MFrames::getdocumentpath() + "/.image.jpg.part");
}

}  // namespace
