/*
 * Adds the import's views to two layers of the controller's root view; a layer that mount()
 * returns as null is skipped, and the other still gets its views.
 */
#include "importexport/import/ImportInstaller.h"

#include <memory>

#include "app/shell/ViewController.h"
#include "importexport/documents/ImportItunesView.h"
#include "importexport/import/ImportBgView.h"
#include "importexport/import/ImportView.h"

void ImportInstaller::install(ViewController& vc) {
  if (tarvo::View* dim = vc.mount(RootMount::Dim))
    dim->addSubview(std::make_shared<ImportBgView>(dim->bounds()));
  if (tarvo::View* popups = vc.mount(RootMount::StagePopups)) {
    popups->addSubview(std::make_shared<ImportView>());
    popups->addSubview(std::make_shared<ImportItunesView>());
  }
}
