// MStageFxTracks: default matrix is every cell active.
#include "stage/MStageFxTracks.h"

// Builds two sends of four families each. The old cells are released from the matrix, so pointers
// taken from cell() should not be kept across this call.
void MStageFxTracks::initfxtracks() {
  fxtracks_.assign(2, {});
  for (auto& send : fxtracks_)
    for (int f = 0; f < 4; ++f) send.push_back(std::make_shared<MStageFxTrack>(true, f));
}

MStageFxTrack* MStageFxTracks::cell(int send, int shapetype) const {
  if (send < 0 || send >= static_cast<int>(fxtracks_.size())) return nullptr;
  const auto& row = fxtracks_[send];
  if (shapetype < 0 || shapetype >= static_cast<int>(row.size())) return nullptr;
  return row[shapetype].get();
}

// A cell outside the matrix counts as active, in line with the default.
bool MStageFxTracks::getfxtrack(int send, int shapetype) const {
  const MStageFxTrack* c = cell(send, shapetype);
  return c ? c->active : true;
}

void MStageFxTracks::setfxtrack(bool active, int send, int shapetype) {
  if (MStageFxTrack* c = cell(send, shapetype)) c->active = active;
}

// Takes the matrix only if it is exactly 2 by 4 with no null cell, otherwise resets to the
// default. The cells are shared with m, not cloned.
void MStageFxTracks::updatefxtracks(const Matrix& m) {
  bool ok = m.size() == 2;
  for (const auto& row : m) {
    ok = ok && row.size() == 4;
    for (const auto& c : row) ok = ok && c != nullptr;
  }
  if (ok)
    fxtracks_ = m;
  else
    initfxtracks();
}
