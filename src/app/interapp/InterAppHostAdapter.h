// The root view's inter-app host services over the inter-app controller: the
// connection, the host's icon drawn into a 41 x 41 point picture at the
// screen's scale (an empty picture when the host has none or it cannot be
// read; none at all while nothing is published), and the switch to the host.
#pragma once

#include "app/services/InterAppHostServices.h"

class IAAController;

class InterAppHostAdapter : public InterAppHostServices {
 public:
  static constexpr double kIconPoints = 41;

  explicit InterAppHostAdapter(IAAController& iaa);
  bool isConnected() const override;
  tarvo::ImageRef getHostImage() override;
  void goToHost() override;

 private:
  IAAController& iaa_;
};
