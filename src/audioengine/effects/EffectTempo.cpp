// EffectTempo: the tempo seam between the effects and the sequencer.
#include "audioengine/effects/EffectTempo.h"

namespace {
float defaultTempo() {
  return 120.0f;
}
std::atomic<EffectTempo::Source> g_source{&defaultTempo};
}  // namespace

void EffectTempo::setSource(Source source) {
  g_source.store(source ? source : &defaultTempo);
}

float EffectTempo::bpm() {
  return g_source.load()();
}
