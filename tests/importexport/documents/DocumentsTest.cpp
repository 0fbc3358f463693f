// The documents popup: which entries are listed and in what order, rows and
// fillers, the hand over to the import popup before the close, vanished files,
// preview marks, the scroll mark and the folder named in the hint.
#include <sys/stat.h>

#include <filesystem>

#include "importexport/documents/DocumentsListing.h"
#include "importexport/import/ImportAppFixture.h"
#include "platform/foundation/TestFiles.h"

using namespace tarvo;
namespace names = ImportExportNotifications;
namespace fs = std::filesystem;

namespace {

void wav(const std::string& path) {
  testaudio::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 22050, testaudio::sine(440, 44100));
}

}  // namespace

TEST(DocumentsListingTest, OnlyRegularAudioFilesByNameAreListed) {
  tarvo::testing::TempFolder tmp;
  fs::create_directory(tmp.file(".data"));
  for (const char* n :
       {"ab", "x.aiff", "y.caf", "LOOP.WAV", ".wav", "a.txt", "b.wav", "c.Mp3", "d.m4a", "e.aif"})
    testaudio::put(tmp.file(n), std::string("bytes"));
  ASSERT_EQ(mkfifo(tmp.file("fifo.wav").c_str(), 0600), 0);
  fs::create_directory(tmp.file("f.wav"));
  fs::create_symlink(tmp.file("b.wav"), tmp.file("link.wav"));
  fs::create_symlink(tmp.file("f.wav"), tmp.file("dirlink.wav"));
  const std::vector<std::string> order = {".data", "ab",       "x.aiff", "y.caf",    "fifo.wav",
                                          "f.wav", "LOOP.WAV", ".wav",   "a.txt",    "b.wav",
                                          "c.Mp3", "d.m4a",    "e.aif",  "link.wav", "dirlink.wav"};
  std::vector<std::string> listed;
  std::vector<int> indexes;
  for (const auto& e : DocumentsListing::select(tmp.path(), order)) {
    listed.push_back(e.name);
    indexes.push_back(e.listingindex);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"x.aiff", "y.caf", "LOOP.WAV", ".wav", "b.wav", "c.Mp3",
                                              "d.m4a", "e.aif", "link.wav"}));
  EXPECT_EQ(indexes, (std::vector<int>{2, 3, 6, 7, 9, 10, 11, 12, 13}));
  const auto three = DocumentsListing::select(tmp.path(), {".data", "a.txt", "b.wav"});
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].listingindex, 2);
}

// Names in the order a person reads them: letters without regard to case,
// runs of digits by their value.
TEST(DocumentsListingTest, NamesAreInOrderWithoutCaseAndWithNumbersByValue) {
  struct Case {
    const char *a, *b;
    bool before;
  } cases[] = {
      {"a.wav", "B.wav", true},          {"B.wav", "a.wav", false},       {"b.wav", "B.wav", false},
      {"B.wav", "b.wav", true},          {"take 2.wav", "take 10.wav", true},
      {"take 10.wav", "take 2.wav", false}, {"take 02.wav", "take 2.wav", true},
      {"take 2.wav", "take 02.wav", false}, {"x9y.wav", "x10a.wav", true},
      {"kick.wav", "kick 1.wav", false},  {"kick.wav", "kick.wav", false},
      {"99999999999999999999.wav", "100000000000000000000.wav", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DocumentsListing::before(c.a, c.b), c.before) << c.a << " before " << c.b;
}

TEST(DocumentsListingTest, TheListIsSortedByNameAndKeepsTheListingIndexes) {
  tarvo::testing::TempFolder tmp;
  const std::vector<std::string> made = {"track 10.wav", "Bass.wav", "track 2.wav", "apple.mp3",
                                         "Track 1.wav",  "a.txt",    "zeta.m4a"};
  for (const auto& n : made) testaudio::put(tmp.file(n), std::string("bytes"));
  std::vector<std::string> listed;
  const auto order = DocumentsListing::names(tmp.path());
  for (const auto& e : DocumentsListing::list(tmp.path())) {
    listed.push_back(e.name);
    EXPECT_EQ(order[size_t(e.listingindex)], e.name);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"apple.mp3", "Bass.wav", "Track 1.wav", "track 2.wav",
                                              "track 10.wav", "zeta.m4a"}));
}

struct DocumentsPopupTest : ImportAppFixture {
  void SetUp() override {
    ImportAppFixture::SetUp();
    openStage();
    fs::create_directories(AppPaths::documents());
    openImport(0);
  }
  void openDocuments(int track) {
    post((std::string(AppNotifications::kMbuttonTouchupPrefix) + names::kRoleImportTrackitunesPrefix +
          std::to_string(track))
             .c_str());
    advance(0.3);
    ASSERT_TRUE(documents->visible());
  }
};

TEST_F(DocumentsPopupTest, RowsFillersAndHeights) {
  const double u = UIController::instance().uiratio;
  for (int n = 0; n < 3; ++n) wav(documentsFile("f" + std::to_string(n) + ".wav"));
  testaudio::put(documentsFile("a.txt"), std::string("x"));
  openDocuments(5);
  EXPECT_EQ(documents->filebuttons().size(), 3u);
  EXPECT_EQ(documents->fillers().size(), 5u);
  EXPECT_EQ(documents->contentview()->frame().size.height, 400 * u);
  for (const auto& b : documents->filebuttons()) EXPECT_EQ(b->tag(), 5);
  // Every preview button carries its entry's index in the folder's own listing.
  const auto order = DocumentsListing::names(AppPaths::documents());
  for (const auto& p : documents->previewbuttons()) {
    const auto at = std::find(order.begin(), order.end(), p->title());
    EXPECT_EQ(p->tag(), int(at - order.begin()));
  }
  documents->onbgtouch();
  advance(0.5);
  for (int n = 3; n < 12; ++n) wav(documentsFile("f" + std::to_string(n) + ".wav"));
  openDocuments(0);
  EXPECT_EQ(documents->filebuttons().size(), 12u);
  EXPECT_TRUE(documents->fillers().empty());
  EXPECT_EQ(documents->contentview()->frame().size.height, 600 * u);
  EXPECT_EQ(documents->scrollview()->contentSize().height, 600 * u);
}

TEST_F(DocumentsPopupTest, ChoosingPostsTheFileBeforeTheCloseAndAVanishedFileRebuilds) {
  wav(documentsFile("keep.wav"));
  wav(documentsFile("gone.wav"));
  openDocuments(1);
  ASSERT_EQ(documents->filebuttons().size(), 2u);
  Button* gone = nullptr;
  Button* keep = nullptr;
  for (const auto& b : documents->filebuttons()) (b->title() == "gone.wav" ? gone : keep) = b.get();
  fs::remove(documentsFile("gone.wav"));
  std::vector<std::string> order;
  std::vector<ObserverToken> tokens;
  for (const char* n : {names::kPopupImportitunesProcess, names::kPopupImportitunesDisplay,
                        AppNotifications::kPopupImportDisplay})
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        n, [&order](const Notification& note) { order.push_back(note.name); }));
  documents->selectfile(*gone);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(documents->visible());
  ASSERT_EQ(documents->filebuttons().size(), 1u);
  keep = documents->filebuttons()[0].get();
  documents->selectfile(*keep);
  EXPECT_EQ(order,
            (std::vector<std::string>{names::kPopupImportitunesProcess, names::kPopupImportitunesDisplay,
                                      AppNotifications::kPopupImportDisplay}));
  finishConversions();
  EXPECT_EQ(importview->row(1)->currentfilename(), "keep.wav");
}

TEST_F(DocumentsPopupTest, PreviewMarks) {
  wav(documentsFile("a.wav"));
  wav(documentsFile("b.wav"));
  openDocuments(0);
  ASSERT_EQ(documents->previewbuttons().size(), 2u);
  Button& a = *documents->previewbuttons()[0];
  Button& b = *documents->previewbuttons()[1];
  documents->previewfile(a);
  EXPECT_EQ(a.alpha(), 0.5);
  EXPECT_EQ(documents->previewplaytag(), a.tag());
  ASSERT_NE(documents->audioplayer(), nullptr);
  EXPECT_TRUE(documents->audioplayer()->isPlaying());
  documents->previewfile(b);
  EXPECT_EQ(a.alpha(), 1.0);
  EXPECT_EQ(b.alpha(), 0.5);
  documents->previewfile(b);
  EXPECT_EQ(b.alpha(), 1.0);
  EXPECT_FALSE(documents->audioplayer()->isPlaying());
  documents->previewfile(b);
  EXPECT_EQ(b.alpha(), 0.5);
  EXPECT_TRUE(documents->audioplayer()->isPlaying());
  EXPECT_EQ(documents->audioplayer()->currentTime(), 0.0);
}

// File rows: slate with the name in cream, a preview picture over their left
// end, and near-black fillers.
TEST_F(DocumentsPopupTest, RowsWearTheirColoursAndThePreviewPicture) {
  wav(documentsFile("kick.wav"));
  openDocuments(1);
  ASSERT_EQ(documents->filebuttons().size(), 1u);
  const Button& file = *documents->filebuttons()[0];
  EXPECT_EQ(file.backgroundColor(), Color::rgb(0x324247));
  EXPECT_EQ(file.titleLabel().textColor(), Color::rgb(0xDBCAB5));
  const Button& preview = *documents->previewbuttons()[0];
  ASSERT_NE(preview.image(), nullptr);
  EXPECT_EQ(preview.titleLabel().textColor().a, 0.0);
  for (const auto& f : documents->fillers()) EXPECT_EQ(f->backgroundColor(), Color::rgb(0x111516));
}

// More files than the list shows: a scroll mark beside it says so, and the
// list opens at its top again after it was scrolled and closed.
TEST_F(DocumentsPopupTest, ALongListShowsItScrollsAndOpensAtTheTop) {
  const double u = UIController::instance().uiratio;
  for (int n = 1; n <= 6; ++n) wav(documentsFile("take " + std::to_string(n) + ".wav"));
  openDocuments(0);
  EXPECT_TRUE(documents->scrollmark()->isHidden()) << "six rows fit";
  documents->onbgtouch();
  advance(0.5);
  for (int n = 7; n <= 9; ++n) wav(documentsFile("take " + std::to_string(n) + ".wav"));
  wav(documentsFile("Take 10.wav"));
  openDocuments(0);
  ASSERT_EQ(documents->filebuttons().size(), 10u);
  EXPECT_EQ(documents->filebuttons()[6]->title(), "take 7.wav");
  EXPECT_EQ(documents->filebuttons()[9]->title(), "Take 10.wav");
  ScrollView& list = *documents->scrollview();
  View& mark = *documents->scrollmark();
  ASSERT_FALSE(mark.isHidden());
  EXPECT_GT(mark.alpha(), 0.5);
  // Beside the list, as long as the share of the rows in view, at the top.
  const Rect listframe = list.frame();
  EXPECT_GE(mark.frame().minX(), listframe.maxX());
  EXPECT_LE(mark.frame().maxX(), documents->bounds().maxX());
  EXPECT_NEAR(mark.frame().minY(), listframe.minY(), 1e-6);
  EXPECT_NEAR(mark.frame().size.height, listframe.size.height * 300 / 500, 1e-6);
  list.scrollBy({0, 1000 * u});
  EXPECT_NEAR(mark.frame().maxY(), listframe.maxY(), 1e-6) << "at the bottom when scrolled to the end";
  documents->onbgtouch();
  advance(0.5);
  openDocuments(0);
  EXPECT_EQ(documents->scrollview()->contentOffset().y, 0);
  EXPECT_NEAR(documents->scrollmark()->frame().minY(), listframe.minY(), 1e-6);
}

// A long name (a recovered take's) starts where the row's text starts, right
// of the preview button, and ends in an ellipsis before the row's right edge;
// a short one is shown whole. At both screen scales.
TEST_F(DocumentsPopupTest, ALongNameStartsRightOfThePreviewAndEndsInAnEllipsis) {
  const std::string longname = "Recovered recording 2026-12-14 17-07-21 of a very long evening.wav";
  wav(documentsFile(longname));
  wav(documentsFile("kick.wav"));
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    if (scale == 2) {
      importview.reset();
      documents.reset();
      bar.reset();
      app.reset();
      openStage(2);
      openImport(0);
    }
    openDocuments(0);
    snapshot("documents_longname_" + std::to_string(int(scale)) + "x.png");
    ASSERT_EQ(documents->filebuttons().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const Button& file = *documents->filebuttons()[i];
      const Button& preview = *documents->previewbuttons()[i];
      const Label& title = file.titleLabel();
      SCOPED_TRACE(file.title());
      EXPECT_GE(file.frame().minX() + title.frame().minX(), preview.frame().maxX()) << "clear of the preview";
      EXPECT_LT(title.frame().maxX(), file.bounds().maxX()) << "inside the row";
      // The long name is longer than its room, so it ends in an ellipsis; the short one fits.
      EXPECT_EQ(title.lineBreakMode(), LineBreakMode::TruncateTail);
      EXPECT_EQ(title.textSize().width > title.frame().size.width, file.title() == longname);
    }
    documents->onbgtouch();
    advance(0.5);
  }
}

// The hint names the folder to put the files in.
TEST_F(DocumentsPopupTest, TheHintNamesTheDocumentsFolder) {
  openDocuments(0);
  std::string hints;
  for (const auto& v : documents->hintlabels()) hints += v->text() + "\n";
  EXPECT_NE(hints.find(AppPaths::documents()), std::string::npos) << hints;
}

// The hint names the kind of every file the list shows, by the ending of its
// name as the file manager shows it (.aifc and .oga too), and is read whole
// at both screen scales.
TEST_F(DocumentsPopupTest, TheHintNamesEveryKindOfFileTheListShows) {
  const char* const endings[] = {"wav", "w64", "aif", "aiff", "aifc", "caf", "mp3",
                                 "m4a", "aac", "mp4", "flac", "ogg",  "oga", "opus"};
  for (const char* e : endings)
    testaudio::put(documentsFile(std::string("sound.") + e), std::string("bytes"));
  // The folder's line reads "~/Documents", as in a user's home: the test's
  // own folder, deep in the temporary folder, is longer than any line holds.
  // The popups are made at launch, so the app starts again under that home.
  struct HomeAt {
    explicit HomeAt(const std::string& at) : saved(std::getenv("HOME") ? std::getenv("HOME") : "") {
      ::setenv("HOME", at.c_str(), 1);
    }
    ~HomeAt() { saved.empty() ? (void)::unsetenv("HOME") : (void)::setenv("HOME", saved.c_str(), 1); }
    std::string saved;
  } homeAt(home.string());
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    importview.reset();
    documents.reset();
    openStage(scale);
    openImport(0);
    openDocuments(0);
    ASSERT_EQ(documents->filebuttons().size(), std::size(endings)) << "the list shows each";
    std::string hints;
    for (const auto& v : documents->hintlabels()) hints += v->text() + "\n";
    // "aif" named as a word, not as the start of "aiff".
    const auto names = [&](const std::string& ending) {
      const auto word = [&](size_t i) {
        return i < hints.size() && std::isalnum(static_cast<unsigned char>(hints[i]));
      };
      for (size_t at = hints.find(ending); at != std::string::npos; at = hints.find(ending, at + 1))
        if ((at == 0 || !word(at - 1)) && !word(at + ending.size())) return true;
      return false;
    };
    for (const char* e : endings) EXPECT_TRUE(names(e)) << e << " in " << hints;
    app->window()->render();
    for (const auto& v : documents->hintlabels()) EXPECT_FALSE(v->truncatedWhenDrawn()) << v->text();
    const tarvo::Label& kinds = *documents->hintlabels().back();
    EXPECT_EQ(kinds.drawnFontSize(), kinds.font().pointSize()) << "drawn at its size: " << kinds.text();
    if (scale == 1.0) snapshot("documents_hint_1x.png");
    documents->onbgtouch();
    advance(0.5);
  }
}
