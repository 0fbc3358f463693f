// Gives the export popup on the stage popups' mount its destinations'
// handler; runs after the popup was installed.
#pragma once

#include <memory>

class ExportDestinationsHandler;
class ViewController;

class ExportDestinationsInstaller {
 public:
  // The handler, for as long as the caller keeps it (null without the popup).
  static std::unique_ptr<ExportDestinationsHandler> install(ViewController& vc);
};
