// Fuzz target for the Session document decoder (the "session" data of every
// song file). Any input must give a Session or an error; a Session must hold
// the values the render thread relies on in range, and must archive and
// unarchive again.
#include "audioengine/session/Session.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto s = Session::unarchive(data, size, &error);
  if (!s) return 0;
  check(s->bpm() >= Session::kMinBpm && s->bpm() <= Session::kMaxBpm);
  check(s->swing() >= 0 && s->swing() <= Session::kMaxSwing);
  check(s->getMasterVolume() >= 0 && s->getMasterVolume() <= Session::kMaxMasterVolume);
  check(s->getSongCount() >= 0 && s->getSongCount() < kSessionSongLength);
  check(s->archivedPatternIndex() >= 0 && s->archivedPatternIndex() < kSessionPatternCount);
  check(s->archivedSongIndex() >= 0 && s->archivedSongIndex() < kSessionSongLength);
  for (int p = 0; p < kSessionPatternCount; ++p)
    check(s->pattern(p).stepCount >= 1 && s->pattern(p).stepCount <= 32);
  for (int e = 0; e < Session::kMaxEffects; ++e) {
    const SessionEffect* fx = s->effect(e);
    check(fx != nullptr);
    check(fx->filterIndex() >= 0 && fx->filterIndex() < SessionEffect::kEffectTypeCount);
    check(fx->paramX() >= 0 && fx->paramX() <= 1 && fx->paramY() >= 0 && fx->paramY() <= 1);
    check(fx->dryWet() >= 0 && fx->dryWet() <= 1);
  }
  for (int i = 0; i < s->getSongCount(); ++i) check(s->getSongPatternIndexAtIndex(i) >= 0);
  check(Session::unarchive(s->archivedData(), &error) != nullptr);
  return 0;
}
