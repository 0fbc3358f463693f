// MScaleManager: the process-wide keeper of the scales the stage plays against:
// the default scale (used while no scale object stands on the stage), the list of
// custom scales (a scale object picks one by customscaleindex) and two octave
// flags read by the note computation.
//
// The custom-scale getters share one effective index: customscaleindex when it
// lies inside the list, else 0 (the note count logs that case). A note index
// outside the scale, or a missing scale, answers 0. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audioengine/kits/MScale.h"

class MScaleManager {
 public:
  using ScaleList = std::vector<std::shared_ptr<MScale>>;

  static MScaleManager& instance();
  static void resetForTests();
  // Name of a scale index: "PENTATONIC MINOR" ... "MAJOR", "" for any other index.
  static std::string getscalename(int scale);

  MScaleManager();

  // Empties the list and adds one scale (index 0, root 0); the index stays.
  void initcustomscales();

  // Both store the given objects; the song that owns them shares them.
  void setdefaultscale(std::shared_ptr<MScale> scale) { defaultscale_ = std::move(scale); }
  void setcustomscales(std::shared_ptr<ScaleList> scales);

  int getdefaultscalenotescount() const;
  int getdefaultscalenotewithindex(int index) const;
  int getdefaultscalerootnote() const;
  int getcustomscalenotescount() const;
  int getcustomscalenotewithindex(int index) const;
  int getcustomscalerootnote() const;

  void addcustomscale(int scale, int rootnote);
  void updatecustomscale(int listindex, int scale, int rootnote);
  void removecustomscale(int listindex);
  void moveleftcustomscale(int listindex);
  void moverightcustomscale(int listindex);

  const std::shared_ptr<MScale>& defaultscale() const { return defaultscale_; }
  const std::shared_ptr<ScaleList>& customscales() const { return customscales_; }
  int customscaleindex() const { return customscaleindex_; }
  bool lowoctave() const { return lowoctave_; }
  bool hioctave() const { return hioctave_; }
  void setCustomscaleindex(int v) { customscaleindex_ = v; }
  void setLowoctave(bool v) { lowoctave_ = v; }
  void setHioctave(bool v) { hioctave_ = v; }

 private:
  int count() const { return static_cast<int>(customscales_->size()); }
  // The scale the custom getters read: at customscaleindex, else at 0; null when the list is empty.
  const MScale* currentcustomscale() const;
  static int noteAt(const MScale* scale, int index);

  std::shared_ptr<MScale> defaultscale_;
  std::shared_ptr<ScaleList> customscales_;
  int customscaleindex_ = 0;
  bool lowoctave_ = true;
  bool hioctave_ = true;
};
