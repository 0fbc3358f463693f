// The kit sources' popups in the whole app: what they show (PNG snapshots at
// scale 1 and 2, written to the build folder) and what their buttons post.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppNotifications.h"
#include "app/controls/MButton.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/AudioCopyView.h"
#include "importexport/clipboard/ImportAudioPasteView.h"
#include "importexport/destinations/ExportDestinationsInstaller.h"
#include "importexport/import/ImportInstaller.h"
#include "importexport/import/ImportView.h"
#include "importexport/kitsources/KitSourcesInstaller.h"
#include "importexport/medialibrary/MediaLibraryPickerView.h"
#include "importexport/microphone/ImportMicView.h"
#include "importexport/preview/PreviewPlayer.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/trim/ImportTrimView.h"
#include "platform/audio/HeldSoundOutput.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/TestFiles.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;
// libsndfile keeps the container and the sample encoding in separate bits of one format number, so
// the two are joined with a bitwise or. The refusal test near the end swaps one half at a time to
// get a float WAV or a 16-bit AIFF.
constexpr int kWave16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Drives the launched app from outside: a test opens a popup by posting its notification, presses
// buttons or calls the view directly, then reads the result from the views behind `sources` or
// from what `listen` recorded. The usual order is openWithSources, the sample files, the post that
// shows the popup, a wait, and then the checks. Conversion and strip rendering run on other
// threads, so results that depend on them are checked after one of the wait helpers.
struct KitSourcesViewsTest : StageToolsAppFixture {
  KitSources* sources = nullptr;  // what the launch installed
  // Runs parallel to `objects`: entry k of both belongs to the same notification, and
  // waitForSample relies on that. Clear the two together.
  std::vector<std::string> posted;
  std::vector<tarvo::Value> objects;
  // Holds the subscriptions alive. The looped tests clear it at the end of a pass; otherwise the
  // next pass would record each notification twice and the exact counts would fail.
  std::vector<tarvo::ObserverToken> tokens;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    // Set again before each test, because the held-device test switches it off and does not
    // restore it itself.
    tarvo::PreviewPlayer::setSilentForTests(true);
  }
  void TearDown() override {
    // The observers write into this fixture and `sources` belongs to the launched app, so both are
    // dropped before the base fixture takes the app down.
    tokens.clear();
    sources = nullptr;
    tarvo::AlertView::resetForTests();
    StageToolsAppFixture::TearDown();
    // Takes back a clipboard that a test put in, so that the next test does not start with this
    // one's content.
    KitSourcesInstaller::useClipboardForTests(nullptr);
  }
  // The app as main builds it (the export popup and its destinations among the rest).
  void openWithSources(double scale) {
    // `sources` points into the app that is about to go, so it is cleared before the old app is
    // destroyed. Tests call this once per scale, so each pass starts from a fresh launch, and any
    // pointer or reference taken from the previous pass is dead from here on.
    sources = nullptr;
    bar.reset();
    app.reset();
    launchWithTools(scale);
    sources = app.assembly->kitSources();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
  }
  // Called after openWithSources in these tests, so that what the launch itself posts is not
  // recorded. Repeated calls add observers and do not replace the earlier ones.
  void listen(std::initializer_list<const char*> names) {
    for (const char* name : names)
      tokens.push_back(
          NotificationCenter::defaultCenter().addObserver(name, [this](const tarvo::Notification& n) {
            posted.push_back(n.name);
            objects.push_back(n.object);
          }));
  }
  std::string tmp() const { return tarvo::AppPaths::temporary() + "/"; }
  // Runs the loop until a sample update for `track` arrived (conversions run on their own queues).
  bool waitForSample(int track) {
    // Needs a prior `listen` for kPopupImportTrackfileUpdate; without it the loop runs out and
    // returns false. The limit is 4000 turns, which is 80 seconds of the app's time and at least 2
    // seconds of real sleep for the worker threads.
    for (int i = 0; i < 4000; ++i) {
      // Searches the whole record on each turn, so an update that came before the call counts too.
      // The default of -1 keeps a notification without a track index from matching track 0.
      for (size_t k = 0; k < posted.size(); ++k)
        if (posted[k] == N::kPopupImportTrackfileUpdate && objects[k].intFor("trackindex", -1) == track)
          return true;
      advance(0.02);
      usleep(500);
    }
    return false;
  }
  // Tracks count from 0 and files from 1: track 4 reads tmpuserkit_5.wav. The converted sample
  // lies beside it as userkit_5.wav, without the "tmp".
  std::string source(int track) const { return tmp() + "tmpuserkit_" + std::to_string(track + 1) + ".wav"; }
  // Runs the loop until the trim editor has its strip (the renderer works on another thread)
  // and the images of its first tiles.
  bool waitForStrip() {
    // The editor has no touch handler until its strip is up, so a null `touches()` serves as the
    // sign that rendering is still going on.
    for (int i = 0; i < 4000 && sources->trim->touches() == nullptr; ++i) {
      advance(0.02);
      usleep(500);
    }
    if (sources->trim->touches() == nullptr) return false;
    // The first tiles exist once the strip shows; their images come from the tile loader's worker.
    sources->trim->tileLoader()->waitIdle();
    // waitIdle covers only the loader's worker; this turn lets the main loop take in what the
    // worker finished.
    advance(0.02);
    return true;
  }
};

TEST_F(KitSourcesViewsTest, MicrophonePopupSnapshots) {
  for (double scale : {1.0, 2.0}) {
    openWithSources(scale);
    // The object is the track to record for. The same notification without an object closes the
    // popup, as the second post below shows.
    NotificationCenter::defaultCenter().post(N::kPopupImportmicDisplay, 2);
    advance(0.5);
    EXPECT_TRUE(sources->mic->recorder().visible());
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_MICROPHONE);
    // Nothing has been recorded yet, so there is nothing to save.
    EXPECT_TRUE(sources->mic->savebutton()->isdisabled());
    snapshottest::shoot(*app->window(), "kitsources_microphone", scale);
    NotificationCenter::defaultCenter().post(N::kPopupImportmicDisplay);
    advance(0.5);
    EXPECT_FALSE(sources->mic->recorder().visible());
  }
}

TEST_F(KitSourcesViewsTest, TrimEditorShowsTheStripAndSavesXTimesDOverW) {
  for (double scale : {1.0, 2.0}) {
    openWithSources(scale);
    ASSERT_TRUE(testaudio::write(source(0), kWave16, 44100, 2, 5 * 44100, testaudio::sine(440, 44100)));
    NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 0);
    ASSERT_TRUE(waitForStrip());
    advance(0.5);
    ImportTrimView& trim = *sources->trim;
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_TRIM);
    // The same five seconds are 497 points wide at scale 1 and 498 at scale 2. Times therefore
    // have to come from the strip's own width, as x * D / W: at 497 points, x = 100 is about 1.006
    // seconds.
    EXPECT_FLOAT_EQ(trim.geometry().width(), scale == 2 ? 400 + 99 - 1 : 400 + 98 - 1);
    EXPECT_GT(trim.loadedTiles(), 0);
    EXPECT_FALSE(trim.savebutton()->isdisabled());
    snapshottest::shoot(*app->window(), "kitsources_trim", scale);

    listen({N::kPopupImporttrimProcess, N::kPopupImporttrimDisplay, AppNotifications::kPopupImportDisplay});
    trim.save();
    // Checked without running the loop first: save posts all three before it returns. The
    // processing request has to be the first of them.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0], N::kPopupImporttrimProcess);
    const auto [start, end] = trim.geometry().selectionTimes();
    EXPECT_EQ(objects[0].intFor("trackindex"), 0);
    EXPECT_FLOAT_EQ(float(objects[0].realFor("starttime")), start);
    EXPECT_FLOAT_EQ(float(objects[0].realFor("endtime")), end);
    EXPECT_FALSE(trim.visible());
    // The rendered waveform images go away with the editor.
    EXPECT_FALSE(fs::exists(trim.waveformFolder()));
    tokens.clear();
    posted.clear();
    objects.clear();
  }
}

TEST_F(KitSourcesViewsTest, BothTrimHandlesShowAndTheMouseDragsThemAtScale1And2) {
  using tarvo::MouseButton;
  using tarvo::Point;
  // The out handle is dragged first and the in handle second, and each in target lies left of its
  // out target, so the selection never turns inside out. The target at 600 points needs the longer
  // strip of the 20-second sample.
  struct Case {
    double scale;
    int seconds;
    float outTo, inTo;  // where the out handle, then the in handle, are dragged (strip points)
  } cases[] = {{1, 2, 150, 40}, {2, 2, 150, 40}, {1, 20, 600, 100}, {2, 20, 600, 100}};
  for (const Case& c : cases) {
    // A user who answered the rate prompt: no alert over the editor at the fifth launch.
    tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 6);
    openWithSources(c.scale);
    ASSERT_TRUE(
        testaudio::write(source(0), kWave16, 44100, 1, c.seconds * 44100, testaudio::sine(440, 44100)));
    NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 0);
    ASSERT_TRUE(waitForStrip());
    advance(0.5);
    ImportTrimView& trim = *sources->trim;
    tarvo::Window& window = *app->window();
    const tarvo::View& strip = *trim.contentview();
    const std::string name = "kitsources_trim_" + std::to_string(c.seconds) + "s";
    snapshottest::shoot(window, name, c.scale);
    // Both handles show, each where its end of the selection is.
    for (const TrimHandleView* h : {&trim.triminimgview(), &trim.trimoutimgview()}) {
      EXPECT_FALSE(h->isHidden());
      EXPECT_GT(h->alpha(), 0.5);
    }
    EXPECT_FLOAT_EQ(float(trim.triminimgview().center().x), trim.geometry().in());
    EXPECT_FLOAT_EQ(float(trim.trimoutimgview().center().x), trim.geometry().out());
    // A drag with the mouse: taken anywhere within a finger's width (44 points) centred on the
    // line, here 18 points from it (beyond the strip's end for an out handle there), it ends
    // where the pointer is.
    auto dragHandle = [&](float from, float grabAt, float to) {
      // Both ends are converted to window coordinates before the press. If the strip scrolled
      // during the drag, the release point would fall on another strip position and the checks on
      // the handles would fail.
      const double y = strip.bounds().midY();
      const Point a = strip.convertPointTo({from + grabAt, y}, nullptr);
      const Point b = strip.convertPointTo({to, y}, nullptr);
      window.mouseDown(MouseButton::Left, a);
      // Twelve moves, one per frame at 60 frames a second, the last exactly on the target. The 18
      // points between the line and the pointer are not kept: an out handle released at 150 must
      // read 150, not 132.
      for (int i = 1; i <= 12; ++i) {
        advance(1.0 / 60);
        window.mouseMoved(a + (b - a) * (i / 12.0));
      }
      advance(1.0 / 60);
      window.mouseUp(MouseButton::Left, b);
      advance(0.5);  // longer than a double tap
    };
    const double offset = trim.scrollview()->contentOffset().x;
    dragHandle(trim.geometry().out(), 18, c.outTo);
    EXPECT_FLOAT_EQ(trim.geometry().out(), c.outTo) << c.seconds << " s at " << c.scale;
    dragHandle(trim.geometry().in(), 18, c.inTo);
    EXPECT_FLOAT_EQ(trim.geometry().in(), c.inTo) << c.seconds << " s at " << c.scale;
    EXPECT_EQ(trim.scrollview()->contentOffset().x, offset) << "the handles' drags scroll nothing";
    EXPECT_FLOAT_EQ(float(trim.triminimgview().center().x), trim.geometry().in());
    EXPECT_FLOAT_EQ(float(trim.trimoutimgview().center().x), trim.geometry().out());
    snapshottest::shoot(window, name + "_dragged", c.scale);

    // SUBMIT hands on the range the handles show.
    const float W = trim.geometry().width(), D = trim.geometry().duration();
    // Worked out from where the handle views stand, not from selectionTimes(), so the check also
    // fails if the drawn handles and the submitted range drift apart.
    const float start = float(trim.triminimgview().center().x) * D / W;
    const float end = float(trim.trimoutimgview().center().x) * D / W;
    listen({N::kPopupImporttrimProcess});
    press(*trim.savebutton());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FLOAT_EQ(float(objects[0].realFor("starttime")), start);
    EXPECT_FLOAT_EQ(float(objects[0].realFor("endtime")), end);
    tokens.clear();
    posted.clear();
    objects.clear();
  }
}

TEST_F(KitSourcesViewsTest, TrimEditorWhoseDeviceCannotOpenSaysSoOnceAndStaysStill) {
  openWithSources(1);
  // The editor's own player, on a desktop whose only output is taken.
  HeldSoundOutput held;
  // SDL gives 0 when a device could not be opened. The output has to be held before the editor is
  // shown, or the editor's player could open it.
  ASSERT_NE(held.device, 0u) << SDL_GetError();
  tarvo::PreviewPlayer::setSilentForTests(false);
  ASSERT_TRUE(testaudio::write(source(0), kWave16, 44100, 2, 5 * 44100, testaudio::sine(440, 44100)));
  NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 0);
  ASSERT_TRUE(waitForStrip());
  ImportTrimView& trim = *sources->trim;
  ASSERT_NE(trim.audioplayer(), nullptr);
  // A player that has no device must not report that it plays, or the cursor would run along
  // without any sound.
  EXPECT_FALSE(trim.audioplayer()->isPlaying()) << "it would play silently";
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  // The reason the sound layer gave, and no guess at another program.
  const std::string why = trim.audioplayer()->deviceError();
  EXPECT_NE(why.find("already open"), std::string::npos) << why;
  const std::string message = tarvo::AlertView::current()->message();
  EXPECT_NE(message.find(why), std::string::npos) << message;
  EXPECT_EQ(message.find("program"), std::string::npos) << message;
  // With the first alert gone, a null `current()` at the end proves that the tap raised no second
  // one.
  tarvo::AlertView::current()->dismiss(0);
  advance(0.5);
  // A tap on the strip away from the band: the cursor moves, nothing plays, nothing more is said.
  const float x = (trim.geometry().out() + trim.geometry().width()) / 2;
  // The point lies halfway between the out handle and the strip's end, outside the selection: with
  // out at 300 on a 500-point strip it would be 400.
  trim.touches()->began(x, 10);
  trim.touches()->ended(x, tarvo::RunLoop::main().now());
  advance(0.1);
  EXPECT_FALSE(trim.audioplayer()->isPlaying());
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_TRUE(trim.visible()) << "the editor stays: a selection can still be saved";
}

TEST_F(KitSourcesViewsTest, NoOldTileAfterACancel) {
  openWithSources(1);
  ASSERT_TRUE(testaudio::write(source(1), kWave16, 44100, 2, 20 * 44100, testaudio::sine(440, 44100)));
  NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 1);
  // Kept from before the cancel, so the new renderer can be told from it and the old job can be
  // run again by hand below.
  const auto first = sources->trim->renderer();
  sources->trim->onbgtouch();  // cancel during analysis
  advance(0.5);
  EXPECT_FALSE(sources->trim->visible());
  // Same track and path as before, but 2 seconds instead of 20, so the duration shows which sample
  // the strip was built from.
  ASSERT_TRUE(testaudio::write(source(1), kWave16, 44100, 1, 2 * 44100, testaudio::sine(220, 44100)));
  NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 1);
  ASSERT_TRUE(waitForStrip());
  EXPECT_NE(sources->trim->renderer(), first);
  EXPECT_NEAR(sources->trim->geometry().duration(), 2.0, 0.01) << "the strip is the new sample's";
  // One subview per image of the new layout. A tile left over from the 20-second strip would make
  // the count too high.
  EXPECT_EQ(sources->trim->contentview()->subviews().size(),
            size_t(sources->trim->renderer()->layout().imgcount));
  // Run to its end after the new strip is up, the cancelled renderer must leave the number of
  // tiles unchanged.
  first->createwaveformimages(source(1), 2.0f);  // a stale job that still ran writes nowhere it is seen
  advance(0.1);
  EXPECT_EQ(sources->trim->contentview()->subviews().size(),
            size_t(sources->trim->renderer()->layout().imgcount));
}

TEST_F(KitSourcesViewsTest, TrimEditorWithoutReadableSourceReopensTheImportPopup) {
  openWithSources(1);
  // The file exists but holds plain text, so the failure comes from reading it as audio, not from
  // a missing file.
  testaudio::put(source(3), std::string("not audio"));
  listen({AppNotifications::kPopupImportDisplay});
  NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 3);
  advance(0.3);
  EXPECT_FALSE(sources->trim->visible());
  // Compares the whole record: the import popup is asked for exactly once, so the user lands back
  // where the editor was opened.
  EXPECT_EQ(posted, std::vector<std::string>{AppNotifications::kPopupImportDisplay});
}

TEST_F(KitSourcesViewsTest, PasteDialogSnapshotsAndClosingPostsNothing) {
  for (double scale : {1.0, 2.0}) {
    openWithSources(scale);
    NotificationCenter::defaultCenter().post(N::kPopupImportaudiopasteShowtool, 4);
    advance(0.3);
    EXPECT_TRUE(sources->paste->shown());
    // The dialog's target track is kept by the import popup, where a later paste can find it.
    EXPECT_EQ(mountedpopup<ImportView>()->audiopastetrackindex(), 4);
    // The panel ends with its buttons a little below the hint's last line.
    const ImportAudioPasteView& paste = *sources->paste;
    // Measures the text wrapped at the label's own width and allows one point for rounding, so a
    // label with spare empty lines or a cut-off last line fails.
    EXPECT_NEAR(paste.hintlabel()->frame().size.height,
                paste.hintlabel()->textSize(paste.hintlabel()->frame().size.width).height, 1);
    EXPECT_EQ(paste.cancelbutton()->frame().minY() - paste.hintlabel()->frame().maxY(), 30);
    EXPECT_EQ(paste.cancelbutton()->frame().maxY(), paste.bounds().size.height);
    snapshottest::shoot(*app->window(), "kitsources_paste", scale);
    listen({N::kPopupImportAudiopasteSucceed, N::kMenuImportShow});
    press(*sources->paste->cancelbutton());
    EXPECT_FALSE(sources->paste->shown());
    EXPECT_TRUE(posted.empty());
    // Only the subscriptions need dropping here, since `posted` has just been checked to be empty.
    tokens.clear();
  }
}

TEST_F(KitSourcesViewsTest, PickerSnapshots) {
  tarvo::testing::TempFolder music;
  for (const char* name : {"Morning Walk.wav", "Bass Line.wav", "Drums.aif"})
    ASSERT_TRUE(testaudio::write(
        music.file(name), std::string(name).ends_with("aif") ? SF_FORMAT_AIFF | SF_FORMAT_PCM_16 : kWave16,
        44100, 1, 1000, testaudio::sine(440, 44100)));
  for (double scale : {1.0, 2.0}) {
    openWithSources(scale);
    // Hands the folder straight to the picker, so the desktop's own music folder plays no part.
    // The three files cover both WAV and AIFF.
    sources->picker->ipodlibraryimport(0, music.path());
    advance(0.3);
    ASSERT_EQ(sources->picker->library()->items().size(), 3u);
    snapshottest::shoot(*app->window(), "kitsources_picker", scale);
  }
}

// A music folder without songs: the picker says which folder it looked in.
TEST_F(KitSourcesViewsTest, EmptyPickerNamesTheFolderItLookedIn) {
  tarvo::testing::TempFolder music;
  for (double scale : {1.0, 2.0}) {
    openWithSources(scale);
    sources->picker->ipodlibraryimport(0, music.path());
    advance(0.3);
    ASSERT_TRUE(sources->picker->library()->items().empty());
    ASSERT_NE(sources->picker->emptylabel(), nullptr);
    EXPECT_FALSE(sources->picker->emptylabel()->isHidden());
    EXPECT_NE(sources->picker->emptylabel()->text().find(music.path()), std::string::npos)
        << sources->picker->emptylabel()->text();
    snapshottest::shoot(*app->window(), "kitsources_picker_empty", scale);
  }
}

TEST_F(KitSourcesViewsTest, PasteForTrackFourReplacesItsSourceAndConverts) {
  auto clipboard = std::make_shared<tarvo::MemoryAudioClipboard>();
  // Put in place before the launch, because the launch installs the kit sources that use it.
  KitSourcesInstaller::useClipboardForTests(clipboard);
  openWithSources(1);
  tarvo::testing::TempFolder dir;
  ASSERT_TRUE(
      testaudio::write(dir.file("clip.wav"), kWave16, 48000, 2, 5 * 48000, testaudio::sine(440, 48000)));
  clipboard->content.kind = tarvo::ClipboardPaste::Kind::WaveBytes;
  clipboard->content.bytes = testaudio::bytes(dir.file("clip.wav"));
  // A recording in the same temporary folder. Its bytes are compared at the end, to show that a
  // paste replaces only the track's own files.
  ASSERT_TRUE(testaudio::write(tmp() + "session.wav", kWave16, 44100, 2, 100, testaudio::sine(220, 44100)));
  const auto session = testaudio::bytes(tmp() + "session.wav");
  listen({N::kPopupImportTrackUpdate, N::kPopupImportTrackfileUpdate});
  NotificationCenter::defaultCenter().post(N::kPopupImportaudiopasteShowtool, 4);
  advance(0.2);
  press(*sources->paste->pastebutton());
  // The memory clipboard is polled by hand, after the button has asked for the content.
  clipboard->poll();
  ASSERT_TRUE(waitForSample(4));
  EXPECT_FALSE(sources->paste->shown());
  // The track's source keeps the clip as it was received, still stereo at 48000; only the sample
  // made from it is converted.
  EXPECT_EQ(testaudio::bytes(source(4)), clipboard->content.bytes);
  const auto sample = testaudio::read(tmp() + "userkit_5.wav");
  EXPECT_EQ(sample.rate, 44100);
  EXPECT_EQ(sample.channels, 1);
  // 132300 is 3 * 44100: the five-second clip is cut to three seconds. A change of the rate alone
  // would have given 220500 frames.
  EXPECT_EQ(sample.frames, 132300);
  EXPECT_EQ(testaudio::bytes(tmp() + "session.wav"), session);
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(objects[0].stringFor("importtype"), "audiopaste");
}

TEST_F(KitSourcesViewsTest, PickedSongConvertsThenLabelsItsRow) {
  tarvo::testing::TempFolder music;
  ASSERT_TRUE(
      testaudio::write(music.file("Evening.wav"), kWave16, 44100, 1, 2 * 44100, testaudio::sine(330, 44100)));
  // Set before the launch and removed only once the picker has been asked to open, so the folder
  // is in force whenever it is looked up.
  setenv("XDG_MUSIC_DIR", music.path().c_str(), 1);
  openWithSources(1);
  listen({N::kPopupImportTrackUpdate, N::kPopupImportTrackfileUpdate});
  NotificationCenter::defaultCenter().post(N::kPopupImportIpod, 2);
  advance(0.2);
  unsetenv("XDG_MUSIC_DIR");
  ASSERT_TRUE(sources->picker->shown());
  // The object is the item's position in the list; the folder holds one song, so it is 0.
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupImportipodItem, 0);
  // Waits for the first notification of either kind, whichever it is, so that the order can be
  // checked below. Each turn lets the picker's worker finish and then gives the main loop time to
  // post.
  for (int i = 0; i < 200 && posted.empty(); ++i) {
    sources->picker->picker()->waitIdle();
    advance(0.02);
  }
  ASSERT_TRUE(waitForSample(2));
  ASSERT_EQ(posted.front(), N::kPopupImportTrackUpdate)
      << "the label follows the conversion, then the sample";
  EXPECT_EQ(objects.front().stringFor("filename"), "Evening.wav");
  EXPECT_EQ(objects.front().stringFor("importtype"), "ipod");
  EXPECT_EQ(testaudio::bytes(source(2)), testaudio::bytes(music.file("Evening.wav")));
  // Two seconds are under the three-second cut seen in the paste test, so the song keeps its full
  // 88200 frames.
  EXPECT_EQ(testaudio::read(tmp() + "userkit_3.wav").frames, 2 * 44100);
}

TEST_F(KitSourcesViewsTest, TrimSaveConvertsTheWindow) {
  openWithSources(1);
  ASSERT_TRUE(testaudio::write(source(0), kWave16, 44100, 2, 5 * 44100, testaudio::sine(440, 44100)));
  NotificationCenter::defaultCenter().post(N::kPopupImporttrimDisplay, 0);
  ASSERT_TRUE(waitForStrip());
  listen({N::kPopupImportTrackfileUpdate});
  // Read before saving, because save closes the editor.
  const auto [start, end] = sources->trim->geometry().selectionTimes();
  sources->trim->save();
  ASSERT_TRUE(waitForSample(0));
  // Each end is rounded to whole milliseconds before subtracting. From 0.5004 to 1.5006 seconds
  // gives 1501 - 500 = 1001 ms, where rounding the difference would give 1000. At 44.1 frames a
  // millisecond that is about 44144 frames, and the check allows two either way.
  const long expected = std::lround(end * 1000) - std::lround(start * 1000);
  EXPECT_NEAR(testaudio::read(tmp() + "userkit_1.wav").frames, expected * 44.1, 2);
}

TEST_F(KitSourcesViewsTest, CopyDialogSnapshotsCopiesTheRecordingAndCloses) {
  auto clipboard = std::make_shared<tarvo::MemoryAudioClipboard>();
  KitSourcesInstaller::useClipboardForTests(clipboard);
  for (double scale : {1.0, 2.0}) {
    openWithSources(scale);
    const std::string session = tmp() + "session.wav";
    ASSERT_TRUE(testaudio::write(session, kWave16, 44100, 2, 44100, testaudio::sine(440, 44100)));
    NotificationCenter::defaultCenter().post(
        N::kPopupAudiocopyShowtool,
        tarvo::Value::dictionary().set("filepath", session).set("filename", "Take.wav"));
    advance(0.3);
    AudioCopyView& copy = *sources->copy;
    ASSERT_TRUE(copy.shown());
    EXPECT_EQ(copy.copy().audiocopyfilepath(), session);
    EXPECT_NE(copy.hintlabel()->text().find("Take.wav"), std::string::npos) << "the name it was shown with";
    snapshottest::shoot(*app->window(), "kitsources_copy", scale);

    // The clipboard outlives both launches and the recording is the same each time, so without
    // this the second pass would succeed on the first pass's bytes.
    clipboard->content = {};
    press(*copy.copybutton());
    EXPECT_TRUE(copy.copied());
    EXPECT_EQ(clipboard->content.kind, tarvo::ClipboardPaste::Kind::WaveBytes);
    EXPECT_EQ(clipboard->content.bytes, testaudio::bytes(session)) << "the recording's own bytes";
    EXPECT_TRUE(copy.shown()) << "DONE closes it";
    press(*copy.donebutton());
    EXPECT_FALSE(copy.shown());
  }
}

TEST_F(KitSourcesViewsTest, CopyDialogRefusesAudioNotSixteenBitAt44100) {
  auto clipboard = std::make_shared<tarvo::MemoryAudioClipboard>();
  KitSourcesInstaller::useClipboardForTests(clipboard);
  openWithSources(1);
  // Each case departs in one respect from a 16-bit WAV at 44100: the rate, the sample encoding, or
  // the container.
  struct Case {
    const char* name;
    int format, rate;
  };
  for (const Case& c :
       {Case{"rate.wav", kWave16, 48000}, Case{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100},
        Case{"aiff.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100}}) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's alert, so the one found below belongs to this case.
    tarvo::AlertView::resetForTests();
    ASSERT_TRUE(testaudio::write(tmp() + c.name, c.format, c.rate, 1, 1000, testaudio::sine(440, c.rate)));
    NotificationCenter::defaultCenter().post(
        N::kPopupAudiocopyShowtool,
        tarvo::Value::dictionary().set("filepath", tmp() + c.name).set("filename", c.name));
    advance(0.2);
    press(*sources->copy->copybutton());
    EXPECT_FALSE(sources->copy->copied());
    // The clipboard is not emptied between cases, so this also shows that no earlier case wrote to
    // it.
    EXPECT_EQ(clipboard->content.kind, tarvo::ClipboardPaste::Kind::Nothing);
    EXPECT_NE(tarvo::AlertView::current(), nullptr) << "the refusal is shown";
    press(*sources->copy->donebutton());
  }
}

TEST_F(KitSourcesViewsTest, ExportClipboardDestinationOpensTheCopyDialogOnTheRecording) {
  auto clipboard = std::make_shared<tarvo::MemoryAudioClipboard>();
  KitSourcesInstaller::useClipboardForTests(clipboard);
  openWithSources(1);
  ASSERT_TRUE(testaudio::write(tmp() + "session.wav", kWave16, 44100, 2, 4410, testaudio::sine(440, 44100)));
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  advance(0.5);
  // The object chooses the destination in the export popup; 2 is the clipboard.
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportDestination, 2);
  advance(0.5);
  ASSERT_TRUE(sources->copy->shown());
  EXPECT_EQ(sources->copy->copy().audiocopyfilepath(), tmp() + "session.wav");
  // The dialog names the take as the export names it, never by the recorder's file.
  const std::string hint = sources->copy->hintlabel()->text();
  EXPECT_EQ(hint.find("session"), std::string::npos) << hint;
  EXPECT_NE(hint.find("Tarvo_"), std::string::npos) << hint;
  EXPECT_NE(hint.find(".wav"), std::string::npos) << hint;
  press(*sources->copy->copybutton());
  // The friendlier name is for display only: what gets copied is the recorder's file, byte for
  // byte.
  EXPECT_EQ(clipboard->content.bytes, testaudio::bytes(tmp() + "session.wav"));
  EXPECT_NE(sources->copy->hintlabel()->text().find("Tarvo_"), std::string::npos) << "and once copied";
}

}  // namespace
