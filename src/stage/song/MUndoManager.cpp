// MUndoManager: snapshot list of at most 10, "UNDOMANAGER_UNDO_UPDATE" when
// the list stops or starts being empty.
#include "stage/song/MUndoManager.h"

#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace {
void post(const char* name) {
  tarvo::NotificationCenter::defaultCenter().post(name);
}
}  // namespace

// The first call of a gesture takes the snapshot; later calls keep it, so it holds the stage as it
// was before the changes.
void MUndoManager::touchesundo_prepare() {
  if (songtmp_ || !stage_) return;
  songtmp_ = MSong::snapshot(*stage_, "", SessionManager::instance().currentSession());
  touchesundo_add_ = false;
}

void MUndoManager::touchesundo_finalize() {
  if (!songtmp_) return;
  if (touchesundo_add_) undos_.push_back(songtmp_);
  songtmp_.reset();
  touchesundo_add_ = false;
  // At most one song is pushed per call, so dropping one is enough: an eleventh entry pushes out
  // the oldest.
  if (undos_.size() > kMaxUndos) undos_.pop_front();
  if (undos_.size() == 1) post(StageNotifications::kUndomanagerUndoUpdate);
}

void MUndoManager::addundo() {
  touchesundo_prepare();
  touchesundo_doaddundo();
  touchesundo_finalize();
}

void MUndoManager::doundo() {
  if (undos_.empty() || !stage_) return;
  // The song is passed by reference to the list's own element, so it may be popped only after the
  // recall returns.
  MSongManager::instance().song_recall(*stage_, undos_.back());
  undos_.pop_back();
  if (undos_.empty()) post(StageNotifications::kUndomanagerUndoUpdate);
}
