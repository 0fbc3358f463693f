// Pictures of the import popup pre-filled from a built-in kit, of the
// documents list with its fillers and of a longer one with its scroll mark,
// and of the name prompt, at scales 1 and 2.
#include <filesystem>

#include "ImportAppFixture.h"

using namespace tarvo;
namespace names = ImportExportNotifications;

// One launch per test: a second launch inside a test showed the stage without its popup.
struct ImportSnapshots : ImportAppFixture {
  void shoot(double scale) {
    openStage(scale);
    const std::string s = scale == 1 ? "" : "@2x";
    openImport(2);
    advance(0.5);
    const std::string popup = snapshot("import_prefilled" + s + ".png");
    EXPECT_GT(std::filesystem::file_size(popup), 1000u);

    std::filesystem::create_directories(AppPaths::documents());
    for (const char* n : {"kick.wav", "Bass Loop.WAV", "pad.mp3"})
      testaudio::write(documentsFile(n), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410,
                       testaudio::sine(1, 1));
    post((std::string(AppNotifications::kMbuttonTouchupPrefix) + names::kRoleImportTrackitunesPrefix + "1")
             .c_str());
    advance(0.5);
    ASSERT_TRUE(documents->visible());
    EXPECT_EQ(documents->fillers().size(), 5u);
    snapshot("import_documents" + s + ".png");
    documents->onbgtouch();
    advance(0.5);
    // More files than the list shows: the scroll mark beside it.
    for (int n = 1; n <= 9; ++n)
      testaudio::write(documentsFile("take " + std::to_string(n) + ".wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                       44100, 1, 4410, testaudio::sine(1, 1));
    post((std::string(AppNotifications::kMbuttonTouchupPrefix) + names::kRoleImportTrackitunesPrefix + "1")
             .c_str());
    advance(0.5);
    ASSERT_TRUE(documents->visible());
    ASSERT_FALSE(documents->scrollmark()->isHidden());
    snapshot("import_documents_long" + s + ".png");
    documents->onbgtouch();
    advance(0.5);
    for (int n = 1; n <= 9; ++n) std::filesystem::remove(documentsFile("take " + std::to_string(n) + ".wav"));

    post(names::kMbuttonTouchupImportSave);
    advance(0.3);
    ASSERT_NE(AlertView::current(), nullptr);
    AlertView::current()->textField()->setText("My kit");
    advance(0.1);
    snapshot("import_nameprompt" + s + ".png");
    AlertView::current()->dismiss(0);
    advance(0.1);
    for (const char* n : {"kick.wav", "Bass Loop.WAV", "pad.mp3"}) std::filesystem::remove(documentsFile(n));
  }
};

TEST_F(ImportSnapshots, PopupDocumentsListAndNamePromptAtScaleOne) {
  shoot(1);
}

TEST_F(ImportSnapshots, PopupDocumentsListAndNamePromptAtScaleTwo) {
  shoot(2);
}
