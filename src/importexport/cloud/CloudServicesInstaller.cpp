// One wrapper per root view controller.
#include "importexport/cloud/CloudServicesInstaller.h"

#include "app/shell/KeyCommands.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "importexport/cloud/CloudSourceButton.h"
#include "importexport/cloud/DropBox.h"
#include "importexport/cloud/ImportDropBoxView.h"
#include "importexport/import/ImportRowView.h"

void CloudServicesInstaller::install(ViewController& vc) {
  DropBox::Settings settings = DropBox::settingsFromDefaults();
  vc.setdropbox(settings.clientId.empty() ? nullptr : std::make_shared<DropBox>(std::move(settings)));
  // The import rows' cloud buttons stay disabled while the service is off.
  if (vc.dropbox()) {
    ViewController* controller = &vc;
    ImportRowView::setCloudHook([controller](int track, float seconds) {
      CloudSourceButton::pressed(track, seconds, controller->dropbox());
    });
  } else {
    ImportRowView::setCloudHook({});
  }
  if (tarvo::View* popups = vc.mount(RootMount::StagePopups)) {
    auto popup = std::make_shared<ImportDropBoxView>();
    popups->addSubview(popup);
    popup->setup();
    // Escape over it: its close button.
    KeyCommands::setPopupClose(POPUP_CLOUD_IMPORT, [weak = std::weak_ptr<ImportDropBoxView>(popup)] {
      if (auto v = weak.lock()) v->onbgtouch();
    });
  }
}
