// Hands the root view controller its cloud-storage wrapper, built from the
// settings (while the app key is empty the service is off and the controller
// hands out none), gives the import rows their cloud button's handler (only
// with the service on; call it before the rows are built) and hangs the
// cloud import popup on the stage popups' mount.
#pragma once

class ViewController;

class CloudServicesInstaller {
 public:
  static void install(ViewController& vc);
};
