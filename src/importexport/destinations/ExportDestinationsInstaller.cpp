/*
 * Finds the first StageToolsExportView among the subviews of the stage popups' mount and builds
 * its handler around it with fresh ExportDestinations; without the mount or the popup the caller
 * gets null.
 */
#include "importexport/destinations/ExportDestinationsInstaller.h"

#include "app/shell/ViewController.h"
#include "importexport/destinations/ExportDestinationsHandler.h"
#include "importexport/export/StageToolsExportView.h"

std::unique_ptr<ExportDestinationsHandler> ExportDestinationsInstaller::install(ViewController& vc) {
  tarvo::View* popups = vc.mount(RootMount::StagePopups);
  if (!popups) return nullptr;
  for (auto& v : popups->subviews())
    if (auto popup = std::dynamic_pointer_cast<StageToolsExportView>(v))
      return std::make_unique<ExportDestinationsHandler>(*popup, vc, std::make_unique<ExportDestinations>());
  return nullptr;
}
