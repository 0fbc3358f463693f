// MStageFxTracks: default matrix is every cell active.
#include "stage/world/MStageFxTracks.h"

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

// Stores which ball families feed which effect sends, and archives that matrix cell by cell.
// Decoding gathers the rows into a temporary matrix and hands it to updatefxtracks, which checks
// the shape before anything replaces the current cells. Reads and writes of single cells both go
// through one bounds-checked lookup, so they agree on which indices exist.
void MStageFxTrack::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeBool("active", active);
  coder.encodeInt("shape_type", shape_type);
}

bool MStageFxTrack::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  active = coder.decodeBool("active");
  shape_type = coder.decodeInt("shape_type");
  return true;
}

void MStageFxTracks::registerForArchiving() {
  if (!tarvo::ArchiveRegistry::isRegistered(MStageFxTrack::archiveClassName))
    tarvo::ArchiveRegistry::registerClass<MStageFxTrack>(MStageFxTrack::archiveClassName);
  if (!tarvo::ArchiveRegistry::isRegistered(archiveClassName))
    tarvo::ArchiveRegistry::registerClass<MStageFxTracks>(archiveClassName);
}

void MStageFxTracks::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  tarvo::Value::ArrayType sends;
  for (const auto& row : fxtracks_) {
    tarvo::Value::ArrayType cells;
    for (const auto& c : row) cells.push_back(tarvo::Value(tarvo::Value::ObjectRef(c)));
    sends.push_back(tarvo::Value(std::move(cells)));
  }
  coder.encodeValue("fxtracks", tarvo::Value(std::move(sends)));
}

bool MStageFxTracks::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  Matrix m;
  for (const tarvo::Value& row : coder.decodeArray("fxtracks")) {
    // Stopping early leaves m short: one good row before a bad one gives size 1, which
    // updatefxtracks rejects as a whole.
    if (!row.isArray()) break;
    m.emplace_back();
    for (const tarvo::Value& cell : row.asArray()) m.back().push_back(cell.asObjectOf<MStageFxTrack>());
  }
  updatefxtracks(m);
  return true;
}

void MStageFxTracks::initfxtracks() {
  // Fresh cells replace the old ones, so whoever still shares the previous cells no longer affects
  // this matrix.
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

bool MStageFxTracks::getfxtrack(int send, int shapetype) const {
  const MStageFxTrack* c = cell(send, shapetype);
  return c ? c->active : true;
}

void MStageFxTracks::setfxtrack(bool active, int send, int shapetype) {
  if (MStageFxTrack* c = cell(send, shapetype)) c->active = active;
}

void MStageFxTracks::updatefxtracks(const Matrix& m) {
  bool ok = m.size() == 2;
  for (const auto& row : m) {
    // Both sends need exactly four non-null cells; a single null cell discards the whole matrix,
    // not just its row.
    ok = ok && row.size() == 4;
    for (const auto& c : row) ok = ok && c != nullptr;
  }
  if (ok)
    fxtracks_ = m;
  else
    initfxtracks();
}
