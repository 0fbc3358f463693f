// What happens when a destination of the export popup is touched: which file
// goes out ("session.wav", or "session.m4a" after the processing popup's
// conversion when the compressed choice is on), how the popup steps aside
// (its buttons fade and lock) and comes back, the cloud sign-in and upload,
// the share dialog, the mail hand-over (the processing popup saying the mail
// is being prepared until the mail client has opened or failed), the
// clipboard copy, the Documents copy and the long presses that sign out. Services without settings leave
// their buttons disabled. The export popup stays on the same recording throughout; its
// preview goes on. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "importexport/destinations/ExportDestinations.h"
#include "platform/foundation/ObserverToken.h"

class StageToolsExportView;
class ViewController;

class ExportDestinationsHandler {
 public:
  ExportDestinationsHandler(StageToolsExportView& popup, ViewController& vc,
                            std::unique_ptr<ExportDestinations> destinations);

  void destination(int index);
  void destinationprocess();
  void destinationlongtouchup(int index);
  void dropboxprocess();
  void dropboxconnected();
  void dropboxconnectedcancel();
  void aacdropboxdone();
  void dropboxdone();
  void dropboxerror();
  void aacdone();
  void resume();
  // Disables the destinations whose service is off.
  void updatebuttons();

  int currentdestination() const { return currentdestination_; }
  ExportDestinations& destinations() const { return *destinations_; }
  static std::string wavpath();
  static std::string m4apath();

 private:
  bool compressed() const;
  void stepaside(std::function<void()> then);
  void touches(bool on);

  StageToolsExportView& popup_;
  ViewController& vc_;
  std::unique_ptr<ExportDestinations> destinations_;
  int currentdestination_ = -1;
  std::vector<tarvo::ObserverToken> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
