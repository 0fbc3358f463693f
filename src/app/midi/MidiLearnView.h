// The MIDI-learn screen: the 49 learnable controls as boxes over a picture of
// the surface, each with its name and the input bound to it ("CC 7",
// "Note 60", "PitchWheel", "..."). A touch on a box selects the slot the next
// note is learned into, a second touch deselects it; the reset button empties
// the map after a confirmation. The map is in learn mode while the screen
// shows. The overlay keeps its picture until the screen asks for another: at
// each showing, after a touch on a box, news of the map and a reset (selectMap
// alone asks for none). Nothing in the app opens it: a host calls doOnce,
// then doEveryTime and doEveryClose around each showing. Positions are
// 1024 x 768 points as they stand.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/midi/Button.h"
#include "app/midi/MidiLearnMapView.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MidiLearnView : public tarvo::View {
 public:
  static constexpr int64_t kNoSelection = 50;
  static constexpr int64_t kResetAlert = 10;

  MidiLearnView();

  void doOnce();
  void doEveryTime();
  void doEveryClose();
  void selectMap(int64_t slot);
  void deselectMap(int64_t ignored);
  void buildLabels();
  void updateLabels();
  void updateFromMidi();
  void closeButtonSimpleTap() {}
  void resetButtonSimpleTap();
  void alertClickedButtonAtIndex(int64_t index);

  void touchesBegan(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesEnded(const tarvo::TouchSet&, const tarvo::Event&) override {}

  int64_t selectedMap() const { return selectedMap_; }
  int64_t alertType() const { return alertType_; }
  MidiLearnMapView& mapView() const { return *mapView_; }
  tarvo::ImageView& bgImageView() const { return *bgImageView_; }
  const std::vector<std::shared_ptr<tarvo::Label>>& mapLabels() const { return mapLabels_; }
  const std::vector<std::shared_ptr<tarvo::Label>>& CCLabels() const { return CCLabels_; }
  Button* closeButton() const { return closeButton_.get(); }
  Button* resetButton() const { return resetButton_.get(); }

  const tarvo::Color textColorOn{0.99609375, 0.6796875, 0.16015625, 1};
  const tarvo::Color textColorOff{0, 0, 0, 1};
  const tarvo::Color textColorSelected{0.99609375, 0.99609375, 0.99609375, 1};
  const tarvo::Color textColorEmpty{0.7109375, 0.70703125, 0.703125, 1};

 private:
  // The labels and the overlay's boxes shown afresh.
  void updateLabelsAndMap();

  int64_t selectedMap_ = kNoSelection;
  int64_t alertType_ = 0;
  std::shared_ptr<tarvo::ImageView> bgImageView_;
  std::shared_ptr<MidiLearnMapView> mapView_;
  std::shared_ptr<Button> closeButton_, resetButton_;
  std::vector<std::shared_ptr<tarvo::Label>> mapLabels_, CCLabels_;
  std::vector<tarvo::ObserverToken> observers_;
};
