// One wrapper per root view controller.
#include "importexport/cloud/CloudServicesInstaller.h"

#include "app/shell/ViewController.h"
#include "importexport/cloud/DropBox.h"

void CloudServicesInstaller::install(ViewController& vc) {
  DropBox::Settings settings = DropBox::settingsFromDefaults();
  if (settings.appKey.empty()) {
    vc.setdropbox(nullptr);
    return;
  }
  vc.setdropbox(std::make_shared<DropBox>(std::move(settings)));
}
