// MScale: the six built-in interval sets and the scale's keyed-archive form.
#include "audioengine/kits/MScale.h"

#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

// Semitone offsets from the root, ascending, by scale index.
const std::vector<int> kIntervals[] = {
    {0, 3, 5, 7, 10},        // PENTATONIC MINOR
    {0, 4, 5, 7, 11},        // PENTATONIC MAJOR
    {0, 1, 5, 7, 8},         // PENTATONIC BALINESE
    {0, 1, 4, 5, 7, 8, 11},  // PENTATONIC ARABIC
    {0, 2, 3, 5, 7, 8, 10},  // MINOR
    {0, 2, 4, 5, 7, 9, 11},  // MAJOR
};

}  // namespace

void MScale::registerForArchiving() {
  if (!tarvo::ArchiveRegistry::isRegistered(archiveClassName)) {
    tarvo::ArchiveRegistry::registerClass<MScale>(archiveClassName);
  }
}

void MScale::initWithScale(int scale, int rootnote) {
  scale_ = scale;
  rootnote_ = rootnote;
  initscale();
}

void MScale::initscale() {
  name_ = MScaleManager::getscalename(scale_);
  if (scale_ >= 0 && scale_ < static_cast<int>(std::size(kIntervals))) {
    intervals_ = kIntervals[scale_];
  } else {
    intervals_.clear();
  }
}

void MScale::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeInt("scale", scale_);
  coder.encodeInt("rootnote", rootnote_);
}

bool MScale::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  scale_ = coder.decodeInt("scale");
  // The stage adds the root to an interval modulo 12, which must not go negative.
  rootnote_ = ((coder.decodeInt("rootnote") % 12) + 12) % 12;
  initscale();
  return true;
}
