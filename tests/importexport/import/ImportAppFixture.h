// The whole app as main builds it, on a new song's stage page, with a silent preview
// device; helpers to open the import popup from the kits popup and to finish
// the conversions it started.
#pragma once

#include <sndfile.h>

#include "app/AppNotifications.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/documents/ImportItunesView.h"
#include "importexport/import/ImportView.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/AlertView.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/popups/StageToolsKitsView.h"

struct ImportAppFixture : StageToolsAppFixture {
  std::shared_ptr<ImportView> importview;
  std::shared_ptr<ImportItunesView> documents;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    tarvo::PreviewPlayer::setSilentForTests(true);
    UIController::setFreeSpaceOverrideForTests(100000);
  }
  void TearDown() override {
    importview.reset();
    documents.reset();
    tarvo::AlertView::resetForTests();
    StageToolsAppFixture::TearDown();
  }
  void openStage(double scale = 1) {
    launchWithTools(scale);
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    importview = mountedpopup<ImportView>();
    documents = mountedpopup<ImportItunesView>();
    ASSERT_NE(importview, nullptr);
    ASSERT_NE(documents, nullptr);
  }
  // The kits popup's NEW for a family (-1) or edit of a kit.
  void openImport(int family, int editindex = -1) {
    auto kits = mountedpopup<StageToolsKitsView>();
    if (editindex < 0)
      kits->createnewkit(family);
    else
      kits->editkit(family, editindex);
    advance(0.5);
  }
  void finishConversions() {
    importview->converter().waitForTests();
    advance(0.05);
  }
  std::string documentsFile(const std::string& name) { return tarvo::AppPaths::documents() + "/" + name; }
  void post(const char* name, tarvo::Value object = {}) {
    NotificationCenter::defaultCenter().post(name, std::move(object));
  }
  // Answers the name prompt with `text`.
  void answerPrompt(const std::string& text, int button = 1) {
    ASSERT_NE(tarvo::AlertView::current(), nullptr);
    ASSERT_NE(tarvo::AlertView::current()->textField(), nullptr);
    tarvo::AlertView::current()->textField()->setText(text);
    tarvo::AlertView::current()->dismiss(button);
    advance(0.1);
  }
};
