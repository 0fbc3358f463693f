// MSampler: slots are Values: the number -1 when empty, else an MSong.
#include "stage/song/MSampler.h"

#include "audioengine/session/SessionManager.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

MSampler::MSampler(MStage* stage) : stage_(stage), samples_(kSlots, tarvo::Value(-1)) {}

// The one place where the index is checked for readers; an empty slot's -1 is not an MSong and so
// also answers nullptr.
std::shared_ptr<MSong> MSampler::slot(int index) const {
  if (index < 0 || index >= kSlots) return nullptr;
  return samples_[static_cast<size_t>(index)].asObjectOf<MSong>();
}

bool MSampler::isempty(int index) const {
  return slot(index) == nullptr;
}

void MSampler::sample(int index) {
  if (index < 0 || index >= kSlots || !stage_) return;
  samples_[static_cast<size_t>(index)] = tarvo::Value(
      tarvo::Value::ObjectRef(MSong::snapshot(*stage_, "", SessionManager::instance().currentSession())));
}

void MSampler::play(int index) {
  // This shared pointer keeps the snapshot alive during the recall, whatever happens to the slot.
  auto song = slot(index);
  if (!song || !stage_) return;
  MSongManager::instance().song_recall(*stage_, song);
}

void MSampler::update(const tarvo::Value::ArrayType& entries) {
  // Starts from a full list of empties, so the list stays kSlots long: three entries read leave
  // seven slots at -1.
  tarvo::Value::ArrayType slots(kSlots, tarvo::Value(-1));
  for (size_t i = 0; i < slots.size() && i < entries.size(); ++i)
    if (entries[i].asObjectOf<MSong>()) slots[i] = entries[i];
  samples_ = std::move(slots);
}
