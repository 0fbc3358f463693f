// Hands the root view controller its cloud-storage wrapper, built from the
// settings (while the app key is empty the service is off and the controller
// hands out none), and hangs the cloud import popup on the stage popups' mount.
#pragma once

class ViewController;

class CloudServicesInstaller {
 public:
  static void install(ViewController& vc);
};
