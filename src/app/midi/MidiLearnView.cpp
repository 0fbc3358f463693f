// MIDI-learn screen: see MidiLearnView.h.
#include "app/midi/MidiLearnView.h"

#include "app/AppNotifications.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/midi/MidiController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Touch.h"

namespace {

// Shows what each mapping slot is bound to and lets a touch choose the slot that learns. doOnce
// builds the views and must come first, since showing, touches and refreshes use the pointers and
// label lists it fills; doEveryTime and doEveryClose then switch the controller's learning on and
// off around a showing. Slot i has the same index in the overlay's mapping, in both label lists
// and in the controller. Bindings are read back from the controller at each refresh rather than
// kept here, so a touch on a box, a confirmed reset and a mapping notification all end in
// updateLabelsAndMap.
constexpr const char* kLabelFont = "DINNextLTPro-Regular";

MidiController& midi() {
  return MidiController::instance();
}

}  // namespace

MidiLearnView::MidiLearnView() : tarvo::View(tarvo::Rect{0, 0, 1024, 768}) {}

// Call it once, on a view already held by a shared_ptr: a second call would add further views and
// observers, and weak_from_this is empty in a constructor. The overlay is made before buildLabels,
// which reads its slots, and the labels before updateLabels, which dereferences them.
void MidiLearnView::doOnce() {
  setBackgroundColor(tarvo::Color::clear());
  selectedMap_ = kNoSelection;
  alertType_ = 0;
  bgImageView_ = std::make_shared<tarvo::ImageView>(bounds());
  addSubview(bgImageView_);
  mapView_ = std::make_shared<MidiLearnMapView>(this);
  addSubview(mapView_);
  const std::weak_ptr<const void> self = weak_from_this();
  closeButton_ = Button::withPoint({914, 20}, {"TIPS_CLOSE_BUTTON_OFF.png", "TIPS_CLOSE_BUTTON_ON.png"});
  closeButton_->setSelectorSimpleTap([this](int64_t) { closeButtonSimpleTap(); }, self);
  addSubview(closeButton_);
  resetButton_ = Button::withPoint({812, 20}, {"MIDI_LEARN_RESET_OFF.png", "MIDI_LEARN_RESET_ON.png"});
  resetButton_->setSelectorSimpleTap([this](int64_t) { resetButtonSimpleTap(); }, self);
  addSubview(resetButton_);
  buildLabels();
  updateLabels();
  tarvo::NotificationCenter& center = tarvo::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(EngineNotifications::kUpdateMidiMapping,
                                          [this](const tarvo::Notification&) { updateFromMidi(); }));
  observers_.push_back(center.addObserver(AppNotifications::kPlayMidiNote, [](const tarvo::Notification& n) {
    TLOG("Note %s", n.object.describe().c_str());
  }));
  observers_.push_back(center.addObserver(AppNotifications::kPlayMidiCC, [](const tarvo::Notification& n) {
    TLOG("CC : %s", n.object.describe().c_str());
  }));
}

void MidiLearnView::doEveryTime() {
  mapView_->setNeedsDisplay();
  midi().setLearningOn();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kPauseAudioPlot);
  if (selectedMap_ != -1) selectMap(selectedMap_);
}

void MidiLearnView::doEveryClose() {
  // Drops the picture; doEveryTime sets none, so one wanted at the next showing must be set again.
  bgImageView_->setImage(nullptr);
  midi().setLearningOff();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kResumeAudioPlot);
}

void MidiLearnView::selectMap(int64_t slot) {
  midi().setLearningMappingIndex(slot);
  selectedMap_ = slot;
}

void MidiLearnView::deselectMap(int64_t) {
  midi().setLearningMappingIndex(-1);
  // The screen's own mark is 50, not the -1 given to the controller; with slots 0 to 48 it matches
  // no index in updateLabels.
  selectedMap_ = kNoSelection;
}

void MidiLearnView::buildLabels() {
  // Both lists have kSlots entries while the loop runs to mappingMax(), so kSlots must not be the
  // smaller of the two.
  mapLabels_.assign(MidiMap::kSlots, nullptr);
  CCLabels_.assign(MidiMap::kSlots, nullptr);
  for (int64_t i = 0; i < mapView_->mappingMax(); ++i) {
    const MidiLearnMapView::Slot& slot = mapView_->mapping()[static_cast<size_t>(i)];
    const tarvo::Rect f = slot.frame;
    // Both labels keep the box's size and differ only in height: for a box at y 100 the name
    // starts at 95 and the binding at 108.5.
    auto name =
        std::make_shared<tarvo::Label>(tarvo::Rect{f.origin.x, f.origin.y - 5, f.size.width, f.size.height});
    name->setText(slot.name);
    name->setTextAlignment(tarvo::TextAlignment::Center);
    name->setTextColor(textColorSelected);
    name->setFont(tarvo::Font(kLabelFont, slot.name == "ANIMATION" ? 10 : 12));
    name->setUserInteractionEnabled(false);
    addSubview(name);
    mapLabels_[static_cast<size_t>(i)] = name;
    auto binding = std::make_shared<tarvo::Label>(
        tarvo::Rect{f.origin.x, f.origin.y + 8.5, f.size.width, f.size.height});
    binding->setTextAlignment(tarvo::TextAlignment::Center);
    binding->setFont(tarvo::Font(kLabelFont, 15));
    binding->setTextColor(textColorOn);
    binding->setUserInteractionEnabled(false);
    addSubview(binding);
    CCLabels_[static_cast<size_t>(i)] = binding;
  }
}

void MidiLearnView::updateLabels() {
  for (int64_t i = 0; i < mapView_->mappingMax(); ++i) {
    tarvo::Label& name = *mapLabels_[static_cast<size_t>(i)];
    tarvo::Label& binding = *CCLabels_[static_cast<size_t>(i)];
    const int64_t v = midi().getMappingValue(i);
    const int64_t t = midi().getMappingType(i);
    if (i == selectedMap_) {
      name.setTextColor(textColorSelected);
      binding.setTextColor(textColorSelected);
    } else {
      name.setTextColor(textColorOff);
      binding.setTextColor(v != -1 ? textColorOn : textColorOff);
    }
    // Runs after the colours above and overrides them: an unbound slot shows grey dots even while
    // selected, when only its name turns white.
    if (v == -1) {
      binding.setText("...");
      binding.setTextColor(textColorEmpty);
    } else if (t == MIDI_MAP_TYPE_CC) {
      binding.setText("CC " + std::to_string(v));
    } else if (t == MIDI_MAP_TYPE_NOTE) {
      binding.setText("Note " + std::to_string(v));
    } else if (t == MIDI_MAP_TYPE_PITCH_WHEEL) {
      binding.setText("PitchWheel");
      TLOG("[MIDI_CONTROLLER getMappingType:mapIndex=%d]==MIDI_MAP_TYPE_PITCH_WHEEL", static_cast<int>(i));
    } else {
      binding.setText("...");
      binding.setTextColor(textColorEmpty);
    }
  }
}

void MidiLearnView::updateFromMidi() {
  updateLabelsAndMap();
}

void MidiLearnView::updateLabelsAndMap() {
  updateLabels();
  mapView_->setNeedsDisplay();
}

void MidiLearnView::touchesBegan(const tarvo::TouchSet& touches, const tarvo::Event&) {
  if (touches.empty()) return;
  const tarvo::Point p = touches.front()->locationInView(this);
  // The first box holding the point wins and ends the search; a touch outside the boxes keeps the
  // selection.
  for (int64_t i = 0; i < mapView_->mappingMax(); ++i) {
    if (!mapView_->mapping()[static_cast<size_t>(i)].frame.contains(p)) continue;
    if (i == selectedMap_)
      deselectMap(i);
    else
      selectMap(i);
    updateLabelsAndMap();
    return;
  }
}

void MidiLearnView::resetButtonSimpleTap() {
  // The alert can outlive the screen, so its callback acts only if the weak pointer still locks.
  auto alert = std::make_shared<tarvo::AlertView>(
      "", "Are you sure to reset all MIDI mappings?", "Cancel", std::vector<std::string>{"Yes, please."},
      [self = weak_from_this(), this](tarvo::AlertView&, int index) {
        if (self.lock()) alertClickedButtonAtIndex(index);
      });
  alertType_ = kResetAlert;
  alert->setDestructiveButtonIndex(1);  // every mapping goes
  alert->show();
}

void MidiLearnView::alertClickedButtonAtIndex(int64_t index) {
  // Button 1 is the confirming one; the type check ignores an answer not preceded by a tap on
  // reset.
  if (index == 1 && alertType_ == kResetAlert) {
    midi().resetLearn();
    updateLabelsAndMap();
  }
  alertType_ = 0;
}
