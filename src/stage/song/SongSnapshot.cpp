// SongSnapshot: taking it on the main thread, archiving it anywhere.
#include "stage/song/SongSnapshot.h"

#include "audioengine/kits/MScaleManager.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/KeyedArchiver.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stage/world/MStage.h"

std::shared_ptr<const SongSnapshot> SongSnapshot::take(MStage& stage, const std::string& name,
                                                       const std::shared_ptr<Session>& session) {
  auto snapshot = std::make_shared<SongSnapshot>();
  // Settings, kits, scales, knobs and sends are copied by the song itself.
  auto song = std::make_shared<MSong>(stage, name, nullptr, false);
  if (session) song->sessiondata = session->archivedData();
  song->addstagecontents(stage);
  // The slots are songs nobody changes once taken: shared, not copied.
  song->updatesamples(stage.sampler().samples());
  if (const auto& current = MScaleManager::instance().defaultscale())
    snapshot->defaultscale_ = std::make_shared<const MScale>(current->scale(), current->rootnote());
  snapshot->song_ = std::move(song);
  return snapshot;
}

std::vector<uint8_t> SongSnapshot::archive() const {
  MSong::WrittenDefaultScale scale(defaultscale_);
  return tarvo::KeyedArchiver::archivedData(*song_);
}
