// MStageFxTracks: the 2 x 4 effect-send matrix of a stage (send 0 and send 1,
// each with a cell per ball family 0..3). Songs share the cells with the stage,
// so the matrix is held through shared pointers. Indices outside the matrix
// answer the default (active) and are ignored when set. Archived under
// "fxtracks" as two arrays of four cells; a missing or malformed matrix decodes
// as the default.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Archivable.h"
#include "stage/world/MStageFxTrack.h"

class MStageFxTracks : public tarvo::Archivable {
 public:
  static constexpr const char* archiveClassName = "MStageFxTracks";
  // Makes both classes known to the keyed unarchiver (safe to call more than once).
  static void registerForArchiving();

  using Matrix = std::vector<std::vector<std::shared_ptr<MStageFxTrack>>>;

  MStageFxTracks() { initfxtracks(); }
  void initfxtracks();
  bool getfxtrack(int send, int shapetype) const;
  void setfxtrack(bool active, int send, int shapetype);
  Matrix& getfxtracks() { return fxtracks_; }
  // Takes the given matrix (sharing its cells); a malformed one is replaced by the default.
  void updatefxtracks(const Matrix& m);

  std::string className() const override { return archiveClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

 private:
  MStageFxTrack* cell(int send, int shapetype) const;
  Matrix fxtracks_;
};
