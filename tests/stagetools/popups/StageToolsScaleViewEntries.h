// The scale manager's custom scales as (scale type, root note) pairs, for the
// scale editor's tests.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "audioengine/kits/MScaleManager.h"

namespace scaleeditortest {

using Entries = std::vector<std::pair<int, int>>;

// A new list holding these entries, the first one current.
inline void setscales(const Entries& entries) {
  MScaleManager& sm = MScaleManager::instance();
  sm.setcustomscales(std::make_shared<MScaleManager::ScaleList>());
  for (auto [scale, root] : entries) sm.addcustomscale(scale, root);
  sm.setCustomscaleindex(0);
}

inline Entries entries() {
  Entries out;
  for (const auto& s : *MScaleManager::instance().customscales()) out.emplace_back(s->scale(), s->rootnote());
  return out;
}

}  // namespace scaleeditortest
