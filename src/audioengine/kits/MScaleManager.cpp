// MScaleManager: default scale, custom-scale list and its edits.
#include "audioengine/kits/MScaleManager.h"

#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"

namespace {

// Indexed by the same scale index as kIntervals in MScale.cpp, so both tables must keep the same
// order and length; otherwise a scale would carry another set's name.
const char* const kScaleNames[] = {
    "PENTATONIC MINOR", "PENTATONIC MAJOR", "PENTATONIC BALINESE", "PENTATONIC ARABIC", "MINOR", "MAJOR"};

}  // namespace

MScaleManager& MScaleManager::instance() {
  return tarvo::ServiceSlot<MScaleManager>::get([] { return std::make_unique<MScaleManager>(); });
}

void MScaleManager::resetForTests() {
  tarvo::ServiceSlot<MScaleManager>::dropMade();
}

// Static so that MScale::initscale can look up a name without reaching for the manager: the
// manager's constructor itself builds an MScale before instance() has anything to hand out.
std::string MScaleManager::getscalename(int scale) {
  if (scale < 0 || scale >= static_cast<int>(std::size(kScaleNames))) return "";
  return kScaleNames[scale];
}

MScaleManager::MScaleManager() : customscales_(std::make_shared<ScaleList>()) {
  MScale::registerForArchiving();
  initcustomscales();
}

// Clears the list in place, so whoever shares this ScaleList sees the reset too.
void MScaleManager::initcustomscales() {
  customscales_->clear();
  customscales_->push_back(std::make_shared<MScale>(0, 0));
}

// The list is shared, not copied: later add, update, remove and move calls change the caller's
// list as well. Null becomes a fresh empty list because count() dereferences the pointer without a
// check.
void MScaleManager::setcustomscales(std::shared_ptr<ScaleList> scales) {
  customscales_ = scales ? std::move(scales) : std::make_shared<ScaleList>();
}

// With MAJOR, index 2 gives 4 and index 7 gives 0. Since 0 is also the root's own interval, a
// caller cannot tell a missing note from the root by the result alone.
int MScaleManager::noteAt(const MScale* scale, int index) {
  if (!scale || index < 0 || index >= static_cast<int>(scale->intervals().size())) return 0;
  return scale->intervals()[index];
}

int MScaleManager::getdefaultscalenotescount() const {
  return defaultscale_ ? static_cast<int>(defaultscale_->intervals().size()) : 0;
}

int MScaleManager::getdefaultscalenotewithindex(int index) const {
  return noteAt(defaultscale_.get(), index);
}

int MScaleManager::getdefaultscalerootnote() const {
  return defaultscale_ ? defaultscale_->rootnote() : 0;
}

const MScale* MScaleManager::currentcustomscale() const {
  // The fallback is worked out on each call and customscaleindex_ keeps its value: index 5 with
  // three scales reads entry 0. With an empty list 0 < count() fails too, hence the null.
  int index = customscaleindex_ >= 0 && customscaleindex_ < count() ? customscaleindex_ : 0;
  return index < count() ? (*customscales_)[index].get() : nullptr;
}

int MScaleManager::getcustomscalenotescount() const {
  if (customscaleindex_ < 0 || customscaleindex_ >= count()) {
    TLOG("getcustomscalenotescount index >= [customscales count] || index < 0");
  }
  // An empty list answers a count of 6, although the note and root getters then answer 0.
  if (customscales_->empty()) return 6;
  const MScale* scale = currentcustomscale();
  return scale ? static_cast<int>(scale->intervals().size()) : 0;
}

int MScaleManager::getcustomscalenotewithindex(int index) const {
  return noteAt(currentcustomscale(), index);
}

int MScaleManager::getcustomscalerootnote() const {
  const MScale* scale = currentcustomscale();
  return scale ? scale->rootnote() : 0;
}

void MScaleManager::addcustomscale(int scale, int rootnote) {
  TLOG("addcustomscale");
  customscales_->push_back(std::make_shared<MScale>(scale, rootnote));
}

// Puts a new object in the slot instead of editing the old one, so a holder of the previous
// shared_ptr keeps an unchanged scale.
void MScaleManager::updatecustomscale(int listindex, int scale, int rootnote) {
  TLOG("updatecustomscale");
  if (listindex < 0 || listindex >= count()) return;
  (*customscales_)[listindex] = std::make_shared<MScale>(scale, rootnote);
}

void MScaleManager::removecustomscale(int listindex) {
  if (listindex < 0 || listindex >= count()) return;
  customscales_->erase(customscales_->begin() + listindex);
  // A current index past the new end (or negative) moves to the last entry; an
  // emptied list leaves it as it was.
  const int n = count();
  // The cast turns a negative index into a huge value, so one comparison covers both ends: with
  // index 2 of three, removing one entry leaves n = 2 and the index becomes 1.
  if (n > 0 && static_cast<unsigned>(customscaleindex_) > static_cast<unsigned>(n - 1))
    customscaleindex_ = n - 1;
}

// The entries trade places but customscaleindex_ stays, so it may select a different scale
// afterwards.
void MScaleManager::moveleftcustomscale(int listindex) {
  if (listindex > 0 && listindex < count())
    std::swap((*customscales_)[listindex], (*customscales_)[listindex - 1]);
}

void MScaleManager::moverightcustomscale(int listindex) {
  // count() is signed, so an empty list compares against -1 and nothing is swapped.
  if (listindex >= 0 && listindex < count() - 1) {
    std::swap((*customscales_)[listindex], (*customscales_)[listindex + 1]);
  }
}
