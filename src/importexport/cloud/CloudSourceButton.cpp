// Short press: "POPUP_IMPORT_DISPLAY" then "POPUP_IMPORTDROPBOX_DISPLAY", both with the track.
#include "importexport/cloud/CloudSourceButton.h"

#include "app/AppNotifications.h"
#include "app/services/CloudStorage.h"
#include "app/shell/AppAlert.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"

// Turns a press on an import row's cloud button into a sign-out or into the opening of two popups,
// depending on how long it lasted; without a service it does nothing and answers false.
bool CloudSourceButton::pressed(int trackindex, float seconds, CloudStorage* cloud) {
  if (!enabled(cloud)) return false;
  if (islongpress(seconds)) {
    cloud->disconnect();
    AppAlert::show("", tarvo::Strings::localized("Export - DropBox logout confirm"));
    return true;
  }
  auto& center = tarvo::NotificationCenter::defaultCenter();
  // Posted first because the cloud popup opens over the import popup.
  center.post(AppNotifications::kPopupImportDisplay, tarvo::Value(trackindex));
  center.post(ImportExportNotifications::kPopupImportdropboxDisplay, tarvo::Value(trackindex));
  return false;
}
