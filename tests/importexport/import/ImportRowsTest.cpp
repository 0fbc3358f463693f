// The import rows: their own track only, labels in upper case stored as
// received, the selected source by import type, previews that restart.
#include "ImportAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"

using namespace tarvo;
namespace names = ImportExportNotifications;

TEST_F(ImportAppFixture, RowsFollowTheirOwnTrackShowLabelsAndRestartPreviews) {
  openStage();
  openImport(0);
  ImportRowView& row = *importview->row(2);
  const std::string before = row.currentfilename();
  auto labelFor = [](int track, const std::string& filename, const std::string& type) {
    Value v = Value::dictionary();
    v.set("trackindex", track);
    v.set("filename", filename);
    v.set("importtype", type);
    return v;
  };
  // Another track's updates change nothing here.
  post(names::kPopupImportTrackUpdate, labelFor(3, "other.wav", "itunes"));
  EXPECT_EQ(row.currentfilename(), before);
  PreviewPlayer* player = row.audioplayer();
  Value file = Value::dictionary();
  file.set("trackindex", 1);
  file.set("filepath", "/nonexistent.wav");
  post(names::kPopupImportTrackfileUpdate, file);
  EXPECT_EQ(row.audioplayer(), player);
  EXPECT_FALSE(row.isEmpty());

  post(names::kPopupImportTrackUpdate, labelFor(2, "bass loop.wav", "itunes"));
  EXPECT_EQ(row.trackfilenamebutton()->getlabel()->text(), "BASS LOOP.WAV");
  EXPECT_EQ(row.currentfilename(), "bass loop.wav");

  // The stored type stays; the button says where the sound comes from on this desktop.
  struct Case {
    const char* type;
    int selected;
    const char* title;
  } cases[] = {{"dropbox", 0, "DROPBOX"},  {"micro", 1, "MICROPHONE"},     {"ipod", 2, "MUSIC"},
               {"itunes", 3, "DOCUMENTS"}, {"audiopaste", 4, "CLIPBOARD"}, {"builtin", -1, nullptr},
               {"", -1, nullptr}};
  for (const Case& c : cases) {
    post(names::kPopupImportTrackUpdate, labelFor(2, "x", c.type));
    EXPECT_EQ(row.selectedsource(), c.selected) << c.type;
    EXPECT_EQ(row.currentimporttype(), c.type);
    if (c.title) {
      EXPECT_EQ(row.sourcebutton(c.selected)->getlabel()->text(), c.title) << c.type;
    }
  }

  // Play while playing restarts from the beginning and keeps playing.
  ASSERT_NE(row.audioplayer(), nullptr);
  row.play();
  EXPECT_TRUE(row.audioplayer()->isPlaying());
  row.audioplayer()->setCurrentTime(1.0);
  row.play();
  EXPECT_TRUE(row.audioplayer()->isPlaying());
  EXPECT_EQ(row.audioplayer()->currentTime(), 0.0);

  // A reset empties the row and disables play and trim.
  post(AppNotifications::kPopupImportTrackReset);
  EXPECT_TRUE(row.isEmpty());
  EXPECT_TRUE(row.playbutton()->isdisabled());
  EXPECT_TRUE(row.trimbutton()->isdisabled());
  EXPECT_EQ(row.selectedsource(), -1);
  EXPECT_EQ(row.currentfilename(), "");
  // The cloud source waits for the cloud service.
  EXPECT_TRUE(row.sourcebutton(0)->isdisabled());
}

// Each row's buttons wear their own colours and the play and waveform pictures.
TEST_F(ImportAppFixture, RowsWearTheirColoursAndPictures) {
  openStage();
  openImport(0);
  ImportRowView& row = *importview->row(0);
  struct Case {
    const char* what;
    MButton* button;
    uint32_t colour;
  } cases[] = {{"play", row.playbutton(), 0x111516},
               {"trim", row.trimbutton(), 0x54666B},
               {"track name", row.tracknamebutton(), 0x324247},
               {"file name", row.trackfilenamebutton(), 0x324247},
               {"cloud", row.sourcebutton(0), 0x54666B},
               {"documents", row.sourcebutton(3), 0x54666B}};
  for (const Case& c : cases) EXPECT_EQ(c.button->backgroundColor(), Color::rgb(c.colour)) << c.what;
  for (MButton* b : {row.playbutton(), row.trimbutton()}) {
    ASSERT_NE(b->getimgview(), nullptr);
    EXPECT_NE(b->getimgview()->image(), nullptr);
  }
  EXPECT_EQ(importview->cancelbutton()->backgroundColor(), Color::rgb(0x62131C));
}

// At 1280x900 the source titles keep a margin at either side of their cells,
// MICROPHONE and DOCUMENTS as the shorter ones do, at one size; pictures at
// both screen scales (one launch per test).
struct ImportSourceTitles : ImportAppFixture {
  void check(double scale) {
    options.window.size = {1280, 900};
    openStage(scale);
    openImport(0);
    ImportRowView& row = *importview->row(0);
    const double margin = 8 * UIController::instance().uiratio;
    const double size = row.sourcebutton(0)->getlabel()->font().pointSize();
    for (int s = 0; s < 5; ++s) {
      MButton& b = *row.sourcebutton(s);
      const Label& title = *b.getlabel();
      SCOPED_TRACE(title.text());
      EXPECT_GE(title.frame().minX(), margin - 0.01);
      EXPECT_LE(title.frame().maxX(), b.bounds().size.width - margin + 0.01);
      EXPECT_LE(title.textSize().width, title.frame().size.width + 0.01) << "the title fits its frame";
      EXPECT_DOUBLE_EQ(title.font().pointSize(), size) << "one size for the five";
    }
    advance(0.5);
    snapshottest::shoot(*app->window(), "import_sources_1280x900", scale);
  }
};

TEST_F(ImportSourceTitles, AtScale1) {
  check(1);
}

TEST_F(ImportSourceTitles, AtScale2) {
  check(2);
}
