// The import popup's rules, in the whole app: names, refused names and refs,
// missing samples, edits, families, toggles, cancel and a missing paste.
#include <filesystem>

#include "ImportAppFixture.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/session/SessionManager.h"
#include "importexport/clipboard/AudioPaste.h"
#include "importexport/conversion/SampleConversion.h"
#include "importexport/import/KitName.h"
#include "importexport/kitstore/UserKitStore.h"
#include "platform/foundation/TestFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Strings.h"
#include "stage/world/MStage.h"

using namespace tarvo;
namespace names = ImportExportNotifications;
namespace fs = std::filesystem;

// The limit counts UTF-16 units, in which the emoji takes two. After 12 letters it would end at
// unit 14 and is dropped whole; after 11 it ends at 13 and stays. "My-Kit-2000-Extra" has 17
// characters, 14 without its hyphens, and so loses its final "a".
TEST(KitNameTest, HyphensGoAndTheNameIsCutAtACodePointWithin13Units) {
  struct Case {
    const char* typed;
    // The expected result as UTF-8. The input with bad bytes is written as two literals because a
    // hex escape would otherwise swallow the "b" after it.
    const char* stored;
  } cases[] = {
      {"My-Kit-2000-Extra", "MyKit2000Extr"},
      {"abc", "abc"},
      {"abcdefghijkl\xF0\x9F\x98\x80", "abcdefghijkl"},                // the emoji would straddle unit 13
      {"abcdefghijk\xF0\x9F\x98\x80", "abcdefghijk\xF0\x9F\x98\x80"},  // it fits exactly
      {"\xC3\xA9t\xC3\xA9-", "\xC3\xA9t\xC3\xA9"},
      {"a\xFF\xFE"
       "b",
       "ab"},  // not UTF-8: dropped
      {"---", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KitName::clean(c.typed), c.stored) << c.typed;
}

// Every test starts on a new song's stage page with the import popup mounted but not yet opened.
struct ImportPopupTest : ImportAppFixture {
  void SetUp() override {
    ImportAppFixture::SetUp();
    openStage();
  }
  // Null as long as no kit has been stored, which the refusal tests rely on.
  Value records() { return UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits); }
  // Only presses SAVE. Whether a name prompt, an error or a stored kit follows depends on the rows
  // and on new or edit, so each test checks that itself.
  void save() {
    post(names::kMbuttonTouchupImportSave);
    advance(0.1);
  }
  // A user kit stored as the popup stores it, from the built-in kit `from`.
  int storekit(const std::string& ref, const std::string& from) {
    UserKitSave k;
    k.ref = ref;
    // The name is built from what follows the twelfth character: "20260101000002" gives "kit02". A
    // ref shorter than 12 characters would make substr throw.
    k.name = "kit" + ref.substr(12);
    k.type = "melodic";
    k.newkit = true;
    // Labels count from 0 and bundle files from 1, so "xylo" gives tracks t0 to t5 with the
    // samples xylo_1 to xylo_6.
    for (int i = 0; i < 6; ++i) {
      k.tracks[size_t(i)] = {"t" + std::to_string(i), "micro"};
      k.samples[size_t(i)] = AppPaths::bundlePath(from + "_" + std::to_string(i + 1), "caf");
    }
    // EXPECT rather than ASSERT, because a fatal check can only be used in a function that returns
    // void.
    EXPECT_EQ(UserKitStore::save(k, nullptr), UserKitStore::Result::Saved);
    // The manager is refreshed before the lookup so that the returned index belongs to the list
    // with the new kit in it.
    MKitManager::instance().refreshkits();
    return MKitManager::instance().getkitsrefindex(ref);
  }
};

// An empty KIT NAME, by SUBMIT as by Return in the field, is refused under
// a title that says the name is empty (not that the sound could not be
// imported); its OK asks for the name again.
TEST_F(ImportPopupTest, AnEmptyNameShowsTheErrorThenThePromptAgain) {
  openImport(0);
  save();
  answerPrompt("");
  ASSERT_NE(AlertView::current(), nullptr);
  // currentalert() tells the alerts apart: 1 is the name prompt, 2 the error about the empty name.
  EXPECT_EQ(importview->currentalert(), 2);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Userkit - Name missing"));
  EXPECT_EQ(AlertView::current()->message(), Strings::localized("Userkit - Name need"));
  EXPECT_EQ(AlertView::current()->buttonTitleAt(0), "OK") << "as every other one-button alert says it";
  AlertView::current()->dismiss(0);
  advance(0.1);
  EXPECT_EQ(importview->currentalert(), 1);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_NE(AlertView::current()->textField(), nullptr);
  // The second round uses the keyboard alone: this Return submits the empty field, the next one
  // answers the error's OK, and the prompt must be back after that.
  app->window()->pressKey("Return");
  advance(0.1);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Userkit - Name missing"));
  app->window()->pressKey("Return");
  advance(0.1);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Userkit - Kit name"));
  // Cancel leaves the popup open with its tracks.
  AlertView::current()->dismiss(0);
  // Button 0 is the prompt's cancel, while answerPrompt() submits with button 1.
  advance(0.1);
  EXPECT_TRUE(importview->visible());
  EXPECT_FALSE(importview->row(0)->isEmpty());
  EXPECT_TRUE(records().isNull());
}

// The date stamp never names an existing kit folder (the store refuses one
// that exists, see the kit store's tests): an existing folder stays untouched.
TEST_F(ImportPopupTest, AnExistingRefFolderIsNeverWrittenInto) {
  openImport(1);
  std::vector<std::string> taken;
  const std::time_t now = std::time(nullptr);
  // Occupies the stamps of this second and the next two, so a save at 12:00:00, 12:00:01 or
  // 12:00:02 meets a taken folder if the first was made at 12:00:00.
  for (int s = 0; s < 3; ++s) {
    const std::time_t t = now + s;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    // Local time as fourteen digits, year down to seconds; this has to match the form of the
    // popup's own refs or the folders would not stand in its way.
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local);
    taken.push_back(buf);
    fs::create_directories(MKitManager::userkitfolder(buf));
  }
  save();
  answerPrompt("taken");
  advance(0.5);
  // The kit still has to be stored, under another ref; a refusal would leave the folders untouched
  // as well.
  ASSERT_EQ(records().size(), 1u);
  for (const std::string& ref : taken) {
    EXPECT_NE(records()[0].stringFor("ref"), ref);
    // is_empty throws if the folder is gone, so this also proves that it was not removed.
    EXPECT_TRUE(fs::is_empty(MKitManager::userkitfolder(ref)));
  }
}

TEST_F(ImportPopupTest, ARowWithoutAPlayableSampleNeedsASoundAndNothingIsWritten) {
  openImport(0);
  // Track 2's converted sample is unreadable.
  testaudio::put(ImportView::samplepath(2), std::string("not a sound"));
  Value file = Value::dictionary();
  // Rows count from 0 in the order C, D, E, F#, G#, A#, so track 2 is the one the alert calls E.
  file.set("trackindex", 2);
  file.set("filepath", ImportView::samplepath(2));
  post(names::kPopupImportTrackfileUpdate, file);
  // The row counts as empty although a file exists at its path, yet its play and trim buttons stay
  // enabled.
  EXPECT_TRUE(importview->row(2)->isEmpty());
  EXPECT_FALSE(importview->row(2)->playbutton()->isdisabled());
  EXPECT_FALSE(importview->row(2)->trimbutton()->isdisabled());
  importview->row(2)->play();  // nothing to play
  save();
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_NE(AlertView::current()->message().find("E"), std::string::npos);
  // No text field means this is the refusal itself and not the name prompt, so the samples are
  // checked before a name is asked for.
  EXPECT_EQ(AlertView::current()->textField(), nullptr);
  EXPECT_TRUE(records().isNull());
  EXPECT_FALSE(fs::exists(AppPaths::documents() + "/.data/userkit"));
}

TEST_F(ImportPopupTest, EditingTheSecondOfThreeReplacesOnlyItsRecordAndKeepsRefNameAndIndex) {
  storekit("20260101000001", "xylo");
  // The edited kit sits between two others, so a record replaced at the wrong place or moved to
  // the end shows in the comparisons below.
  const int second = storekit("20260101000002", "celesta");
  storekit("20260101000003", "marimba");
  const Value before = records();
  // Listens from before the edit opens; the list must still be empty at the end, so saving an edit
  // posts no kits update.
  NoteRecorder rec({AppNotifications::kStagetoolskitsUpdate});
  openImport(1, second);
  EXPECT_EQ(importview->row(0)->currentfilename(), "t0");
  EXPECT_EQ(importview->row(0)->currentimporttype(), "micro");
  // Source 1 goes with "micro"; a built-in sample has -1 and a Documents file 3.
  EXPECT_EQ(importview->row(0)->selectedsource(), 1);
  // The kits were stored as melodic, so this switch gives the edit one visible change to write.
  importview->typerythmic();
  save();
  EXPECT_EQ(AlertView::current(), nullptr) << "no name prompt for an edit";
  advance(0.5);
  const Value after = records();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[1].stringFor("ref"), "20260101000002");
  EXPECT_EQ(after[1].stringFor("name"), before[1].stringFor("name"));
  EXPECT_EQ(after[1].stringFor("type"), "rythmic");
  EXPECT_EQ(MKitManager::instance().getkitsrefindex("20260101000002"), second);
  EXPECT_TRUE(rec.notes.empty());
}

TEST_F(ImportPopupTest, ANewKitForAFamilyOutsideTheFourIsStoredAndNoFamilySwitches) {
  MKitManager& kits = MKitManager::instance();
  const int was[4] = {kits.circlekitindex(), kits.squarekitindex(), kits.trianglekitindex(),
                      kits.rectanglekitindex()};
  // The four families are numbered 0 to 3. With 7 the kit must keep that number in its record
  // while none of the four current kits changes.
  openImport(7);
  save();
  answerPrompt("seven");
  advance(0.5);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].intFor("shapetype"), 7);
  const int now[4] = {kits.circlekitindex(), kits.squarekitindex(), kits.trianglekitindex(),
                      kits.rectanglekitindex()};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(now[f], was[f]) << f;
}

TEST_F(ImportPopupTest, TheTogglesReadTheKitTypeAgainAfterASourcePopup) {
  openImport(0);
  // A new kit starts as melodic, so this sets the toggles against the kit's own type.
  importview->typerythmic();
  EXPECT_TRUE(importview->typerythmictoggle()->ison());
  post((std::string(AppNotifications::kMbuttonTouchupPrefix) + names::kRoleImportTrackitunesPrefix + "0")
           .c_str());
  advance(0.3);
  EXPECT_FALSE(importview->visible());
  // Touching the background closes the documents popup without choosing a file; the import popup
  // comes back and drops the unsaved toggle choice.
  documents->onbgtouch();
  advance(0.3);
  EXPECT_TRUE(importview->visible());
  EXPECT_TRUE(importview->typemelodictoggle()->ison());
  EXPECT_FALSE(importview->typerythmictoggle()->ison());
}

TEST_F(ImportPopupTest, CancelDeletesTheSourcesKeepsTheSamplesAndResumesOnlyAPausedStage) {
  // Both starting states run in one test: the popup pauses the stage either way, and only the one
  // that was playing may run again after the cancel.
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    MStage* stage = UIController::instance().currentstage();
    ASSERT_NE(stage, nullptr);
    if (playing)
      stage->play();
    else
      stage->pause();
    advance(0.1);
    openImport(0);
    EXPECT_TRUE(stage->paused);
    // The sources must exist while the popup is open, or their absence after the cancel would
    // prove nothing.
    for (int t = 0; t < 6; ++t) EXPECT_TRUE(fs::exists(ImportView::sourcepath(t)));
    post(names::kMbuttonTouchupImportCancel);
    advance(0.5);
    for (int t = 0; t < 6; ++t) {
      EXPECT_FALSE(fs::exists(ImportView::sourcepath(t)));
      EXPECT_TRUE(fs::exists(ImportView::samplepath(t)));
    }
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
    // Playing before means not paused now, and paused before means still paused.
    EXPECT_EQ(stage->paused, !playing);
    // The cancel hands back to the kits popup, so that is closed before the next round opens it
    // anew.
    post(AppNotifications::kStagetoolskitsHide);
    advance(0.5);
  }
}

TEST_F(ImportPopupTest, AMissingPasteKeepsSourceAndLabelAndAlerts) {
  openImport(0);
  // Source and label are taken before the paste starts, to compare with afterwards.
  const auto source = testaudio::bytes(ImportView::sourcepath(4));
  const std::string label = importview->row(4)->currentfilename();
  // The payload names the track the paste is meant for; the success notification below carries
  // none.
  post(names::kPopupImportaudiopasteShowtool, Value(4));
  // remove() only returns false when there is no such file, so this holds whether or not a paste
  // was left behind. Success is then announced with nothing to fetch.
  fs::remove(AppPaths::temporary() + "/" + AudioPaste::kPasteFileName);
  post(names::kPopupImportAudiopasteSucceed);
  finishConversions();
  EXPECT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(testaudio::bytes(ImportView::sourcepath(4)), source);
  EXPECT_EQ(importview->row(4)->currentfilename(), label);
}

TEST_F(ImportPopupTest, AFailedConversionKeepsLabelAndSampleAndShowsTheError) {
  openImport(0);
  testaudio::put(documentsFile("noise.wav"), std::string("text, not sound"));
  // Compared byte by byte at the end, so a sample rewritten with other content would be noticed.
  const auto sample = testaudio::bytes(ImportView::samplepath(1));
  const std::string label = importview->row(1)->currentfilename();
  Value payload = Value::dictionary();
  payload.set("trackindex", 1);
  payload.set("filename", "noise.wav");
  post(names::kPopupImportitunesProcess, payload);
  // Checked before the conversion is waited for: SAVE is locked as soon as one is asked for and
  // must be released after a failure too.
  EXPECT_TRUE(importview->savebutton()->isdisabled());
  finishConversions();
  EXPECT_FALSE(importview->savebutton()->isdisabled());
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Common - Error"));
  // rfind with position 0 can only match at the very start, so the message has to begin with the
  // file's name.
  EXPECT_EQ(AlertView::current()->message().rfind("noise.wav", 0), 0u) << AlertView::current()->message();
  EXPECT_EQ(testaudio::bytes(ImportView::samplepath(1)), sample);
  EXPECT_EQ(importview->row(1)->currentfilename(), label);
  // Names that are not one component of the folder are refused before any copy.
  for (const char* bad : {"../x.wav", "", ".", "..", "a/b.wav"}) {
    // The alert of the previous name is cleared first, so the one found below belongs to this
    // name.
    AlertView::resetForTests();
    payload.set("filename", bad);
    post(names::kPopupImportitunesProcess, payload);
    // No time is advanced after the post, so the refusal has to come at once, with no conversion
    // started.
    EXPECT_EQ(importview->converter().running(), 0) << bad;
    EXPECT_NE(AlertView::current(), nullptr) << bad;
  }
}

// A file the popup cannot import is named in the alert, with the reason the
// conversion gives for it.
TEST_F(ImportPopupTest, AFileThatCannotBeImportedIsNamedInTheAlertWithTheReason) {
  // An ID3 tag holding one title frame, and no audio after it.
  const std::string tagOnly = std::string("ID3\x03\x00\x00\x00\x00\x00\x0f", 10) +
                              std::string("TIT2\x00\x00\x00\x05\x00\x00\x00Song", 15);
  // The bytes are a std::string because some contents hold zero bytes. The tag above is built with
  // explicit lengths, 10 and 15, for the same reason: a plain literal would end at its first zero.
  struct Case {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"empty.wav", ""},
      {"tag only.mp3", tagOnly},
      {"notes.xyz", "Notes for the session, not a sound."},
      {"zeros.wav", "XXXX" + std::string(5000, '\0')},
  };
  openImport(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AlertView::resetForTests();
    testaudio::put(documentsFile(c.file), c.bytes);
    std::string reason;
    {
      tarvo::testing::TempFolder tmp;
      // Runs the conversion directly to learn its reason, so the test repeats no wording. The
      // output goes to a temporary folder, away from the popup's own samples.
      EXPECT_FALSE(
          SampleConversion::writePart(documentsFile(c.file), tmp.file("sample.caf"), std::nullopt, &reason));
    }
    // An empty reason would be found in any text and make the last check pass without meaning.
    ASSERT_FALSE(reason.empty());
    Value payload = Value::dictionary();
    payload.set("trackindex", 2);
    payload.set("filename", c.file);
    post(names::kPopupImportitunesProcess, payload);
    finishConversions();
    ASSERT_NE(AlertView::current(), nullptr);
    // Title and message are searched together, so the test does not fix which of them carries the
    // name or the reason.
    const std::string said = AlertView::current()->title() + "\n" + AlertView::current()->message();
    EXPECT_NE(said.find(c.file), std::string::npos) << said;
    EXPECT_NE(said.find(reason), std::string::npos) << said;
  }
}
