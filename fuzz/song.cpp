// Fuzz target for the song loader: any input is read as a song file and, when
// it reads, applied to a headless stage of its own (stepped by hand) and
// stepped a few frames. Nothing may crash or abort (Chipmunk's debug checks
// included), and every object that reaches the stage sits at finite
// coordinates with a usable size ratio.
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/TempFolder.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/KeyedArchiver.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A scratch home for the song manager, made once and removed at exit.
void usescratchhome() {
  static const tarvo::testing::TempFolder home("tarvo-fuzz-song");
  static const bool made = [] {
    std::filesystem::create_directories(home.path() + "/Documents");
    setenv("TARVO_HOME", home.path().c_str(), 1);
    tarvo::AppPaths::resetForTests();
    return true;
  }();
  (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  usescratchhome();
  std::vector<uint8_t> bytes(data, data + size);
  auto song = MSongManager::songfromdata(bytes);
  if (!song) return 0;
  // A stage for this input alone, taken apart before it returns: one kept
  // across inputs would outlive, at exit, the animator its pictures tick on,
  // and each input would start from what the one before it left.
  MStage s(2);
  s.resetvalues();
  s.paused = false;
  MSongManager::instance().song_load(s, song, false);
  for (int i = 0; i < 3; ++i) s.physic_loop_step();
  for (const auto& o : s.objects()) {
    check(o->body != nullptr);
    const cpVect p = cpBodyGetPosition(o->body);
    check(std::isfinite(p.x) && std::isfinite(p.y));
    check(o->transform_ratio > 0 && o->transform_ratio <= 50);
  }
  check(s.physic_speed_ratio > 0 && s.physic_speed_ratio <= 1);
  // A song that was read writes itself again.
  check(MSongManager::songfromdata(tarvo::KeyedArchiver::archivedData(*song)) != nullptr);
  s.releaseprepare();
  return 0;
}
