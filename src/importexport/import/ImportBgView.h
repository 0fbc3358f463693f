// The dimmed full-screen layer behind the kits and import popups, on the
// root view's dim layer: black at alpha 0.5 while shown, at once, without
// animation. The kits and kit-set popups show and hide it.
#pragma once

#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/View.h"

class ImportBgView : public tarvo::View {
 public:
  explicit ImportBgView(const tarvo::Rect& frame);
  void display(bool show);
  bool visible() const { return visible_; }

 private:
  bool visible_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};
