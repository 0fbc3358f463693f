// What the root view controller uses of the inter-app audio controller: the
// host connection, the host's icon and the switch to the host. The defaults
// answer "no host", which is all the desktop has until the JACK client exists.
#pragma once

#include "platform/ui/Image.h"

class InterAppHostServices {
 public:
  virtual ~InterAppHostServices() = default;
  virtual bool isConnected() const { return false; }
  virtual tarvo::ImageRef getHostImage() { return nullptr; }
  virtual void goToHost() {}
};
