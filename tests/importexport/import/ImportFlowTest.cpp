// The whole road of a new kit: the kits popup's NEW, the pre-filled rows, a
// Documents file on a track, the name prompt, six stored samples and a record
// that plistlib reads, the kit loaded in its family, and a note playing it.
// And a user set's edit that makes a kit on the way still saves into that set.
#include <filesystem>

#include "ImportAppFixture.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "importexport/kitstore/UserKitStore.h"
#include "platform/foundation/TestFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/UserKitSetRecord.h"

using namespace tarvo;
namespace names = ImportExportNotifications;

TEST_F(ImportAppFixture, ANewKitFromTheKitsPopupIsStoredLoadedAndPlayed) {
  openStage();
  MKitManager& kits = MKitManager::instance();
  const int current = kits.trianglekitindex();
  const std::string kitname = kits.getkitsnameatindex(current);
  EXPECT_EQ(importview->kitimport().kitindex(), -1) << "before any hand-over, a new kit";
  openImport(2);
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_IMPORT);
  EXPECT_TRUE(importview->visible());
  const char* titles[6] = {"C", "D", "E", "F#", "G#", "A#"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(importview->row(i)->currentfilename(), kitname + "_" + titles[i]);
    EXPECT_EQ(importview->row(i)->currentimporttype(), "builtin");
    EXPECT_EQ(importview->row(i)->selectedsource(), -1);
    EXPECT_FALSE(importview->row(i)->isEmpty());
  }
  EXPECT_TRUE(importview->typemelodictoggle()->ison());

  // A Documents file on track 3 (the fourth row): through the documents popup.
  ASSERT_TRUE(testaudio::write(documentsFile("loop.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                               48000 * 5, testaudio::sine(220, 48000, 0.6)));
  post((std::string(AppNotifications::kMbuttonTouchupPrefix) + names::kRoleImportTrackitunesPrefix + "3")
           .c_str());
  advance(0.3);
  EXPECT_FALSE(importview->visible());
  ASSERT_TRUE(documents->visible());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_DOCUMENTS_IMPORT);
  ASSERT_EQ(documents->filebuttons().size(), 1u);
  documents->selectfile(*documents->filebuttons()[0]);
  advance(0.3);
  EXPECT_TRUE(importview->visible());
  EXPECT_FALSE(importview->savebutton()->isdisabled() && importview->converter().running() == 0);
  finishConversions();
  EXPECT_FALSE(importview->savebutton()->isdisabled());
  EXPECT_EQ(importview->row(3)->currentfilename(), "loop.wav");
  EXPECT_EQ(importview->row(3)->currentimporttype(), "itunes");
  EXPECT_EQ(importview->row(3)->selectedsource(), 3);
  EXPECT_EQ(importview->row(3)->trackfilenamebutton()->getlabel()->text(), "LOOP.WAV");
  EXPECT_EQ(testaudio::read(ImportView::samplepath(3)).frames, 132300);
  EXPECT_TRUE(std::filesystem::exists(documentsFile("loop.wav")));

  // Save, name, store.
  post(names::kMbuttonTouchupImportSave);
  advance(0.1);
  EXPECT_EQ(importview->currentalert(), 1);
  answerPrompt("My-Kit-2000-Extra");
  advance(0.5);
  const Value records = UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits);
  ASSERT_EQ(records.size(), 1u);
  const std::string ref = records[0].stringFor("ref");
  EXPECT_EQ(records[0].stringFor("name"), "MyKit2000Extr");
  EXPECT_EQ(records[0].intFor("shapetype"), 2);
  EXPECT_EQ(records[0]["tracksinfos"][3].stringFor("importtype"), "itunes");
  EXPECT_EQ(records[0]["tracksinfos"][0].stringFor("filename"), kitname + "_C");
  for (int n = 1; n <= 6; ++n) {
    const auto info = testaudio::read(UserKitStore::samplePath(ref, n));
    EXPECT_GT(info.frames, 0);
    EXPECT_LE(info.frames, 132300);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 1);
  }
  if (tarvo::testing::havePython()) {
    const char* script =
        "import plistlib,sys\n"
        "k=plistlib.load(open(sys.argv[1],'rb'))['userkits'][0]\n"
        "assert len(k['tracksinfos'])==6 and k['type']=='melodic'\n";
    tarvo::testing::TempFolder tmp;
    EXPECT_EQ(tarvo::testing::runPython(tmp, script, UserDefaults::path()), 0);
  }
  const int index = kits.getkitsrefindex(ref);
  EXPECT_EQ(index, MKitManager::builtinKitsCount);
  EXPECT_EQ(kits.trianglekitindex(), index);
  // The popup closed and handed back to the kits popup.
  EXPECT_FALSE(importview->visible());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
  for (int t = 0; t < 6; ++t) EXPECT_FALSE(std::filesystem::exists(ImportView::sourcepath(t)));

  // The triangle's fourth slot holds the new sample and a note plays it.
  AudioEngine& engine = AudioEngine::instance();
  advance(0.5);
  EXPECT_EQ(engine.audioData(15)->lengthInFrames(), 132300u);
  const float quiet = renderPeak();
  engine.playSound(15, 1.0f, 1.0f, 1.0f, 0.5f, false, false);
  const float played = renderPeak();
  EXPECT_GT(played, 0.01f);
  EXPECT_GT(played, 4 * quiet);
}

TEST_F(ImportAppFixture, AKitMadeDuringASetsEditLeavesTheKitsPopupOnThatSet) {
  openStage();
  UserKitSetRecord::create("edited");
  UserKitSetRecord::create("other");
  MKitManager& kits = MKitManager::instance();
  // A user set row's edit: the chooser hands the first user set to the kits popup.
  post(StageToolsNotifications::kStagetoolsetsEdit, Value(kits.getsetscount() - 2));
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_KITS);

  // NEW on the square strip, then the import's CANCEL: back in the kits popup.
  openImport(1);
  ASSERT_TRUE(importview->visible());
  post(names::kMbuttonTouchupImportCancel);
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_KITS);

  kits.setSquarekitindex(31);
  press(*mountedpopup<StageToolsKitsView>()->savebutton());
  advance(0.5);
  EXPECT_EQ(AlertView::current(), nullptr) << "an edited set asks no name";
  const Value record = UserKitSetRecord::read();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].stringFor("name"), "edited");
  EXPECT_EQ(record[0].stringFor("squareref"), kits.getkitsrefatindex(31));
  EXPECT_NE(record[1].stringFor("squareref"), kits.getkitsrefatindex(31));
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
}
