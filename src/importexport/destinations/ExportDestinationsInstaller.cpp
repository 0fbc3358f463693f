// The handler lives as long as the process (the popup lives with the root view).
#include "importexport/destinations/ExportDestinationsInstaller.h"

#include <memory>

#include "app/shell/ViewController.h"
#include "importexport/destinations/ExportDestinationsHandler.h"
#include "importexport/export/StageToolsExportView.h"

namespace {
std::unique_ptr<ExportDestinationsHandler>& handler() {
  static std::unique_ptr<ExportDestinationsHandler> h;
  return h;
}
}  // namespace

void ExportDestinationsInstaller::install(ViewController& vc) {
  handler().reset();
  tarvo::View* popups = vc.mount(RootMount::StagePopups);
  if (!popups) return;
  for (auto& v : popups->subviews())
    if (auto popup = std::dynamic_pointer_cast<StageToolsExportView>(v))
      handler() = std::make_unique<ExportDestinationsHandler>(*popup, vc, std::make_unique<ExportDestinations>());
}
