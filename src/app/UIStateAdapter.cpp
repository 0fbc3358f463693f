// Forwards to UIController::instance().
#include "app/UIStateAdapter.h"

#include "app/UIController.h"

namespace {
// Looks the controller up anew at each use, so the adapter keeps no pointer or copied state of its
// own.
UIController& ui() {
  return UIController::instance();
}
}  // namespace

bool UIStateAdapter::lightrender() const { return ui().lightrender(); }
int UIStateAdapter::plateform() const { return ui().plateform; }
std::string UIStateAdapter::model() const { return ui().model; }
bool UIStateAdapter::isiPhoneX() const { return ui().isiPhoneX(); }
float UIStateAdapter::stageratio() const { return ui().stageratio; }
int UIStateAdapter::shapecountmax() const { return ui().shapecountmax; }
int UIStateAdapter::currentshapetoolbar() const { return ui().currentshapetoolbar; }
bool UIStateAdapter::stagefullscreen() const { return ui().stagefullscreen; }
// Called on the class, not on the instance, so the answer depends on the skin number alone.
std::string UIStateAdapter::getskinprefix(int skin) const { return UIController::getskinprefix(skin); }

// The controller's picture wins; the lookup by name runs when the controller returns an empty
// reference.
tarvo::ImageRef UIStateAdapter::getcommonimg(const std::string& name) const {
  if (auto img = ui().getcommonimg(name)) return img;
  return tarvo::Image::named(name);
}
