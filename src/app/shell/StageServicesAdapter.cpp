// Every call takes UIController's stage afresh and holds it for the length of
// the call: a touch or a control may switch pages, which drops the stage.
#include "app/shell/StageServicesAdapter.h"

#include <chipmunk/chipmunk.h>

#include <memory>
#include <utility>

#include "app/shell/UIController.h"
#include "stage/objects/MObject.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/song/MUndoManager.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"

namespace {

// Returns a shared pointer by value: the caller's copy keeps the stage alive even if UIController
// drops its own in the middle of a call.
std::shared_ptr<MStage> currentstage() {
  return UIController::instance().stage;
}

template <class Fn>
void withstage(Fn&& fn) {
  // The pointer declared in the condition lives to the end of the if statement, so the stage is
  // held until fn returns. Without a stage fn is not run at all.
  if (const auto stage = currentstage()) fn(*stage);
}

// T has to be named by the caller, as it can't be deduced from fn; it also fixes the answer
// without a stage, T{}, which is 0 for a float and false for a bool.
template <class T, class Fn>
T readstage(Fn&& fn) {
  const auto stage = currentstage();
  return stage ? fn(*stage) : T{};
}

// Needs both a stage and its touch handler; if either is missing the touches are dropped.
// withstage() holds the stage while the handler works.
template <class Fn>
void withtouches(Fn&& fn) {
  withstage([&](MStage& s) {
    if (MTouches* t = s.touchhandler()) fn(*t);
  });
}

// The current stage's selected object when it is a `Kind`.
template <class Kind>
std::shared_ptr<Kind> selected(const std::shared_ptr<MStage>& stage) {
  // The cast gives null both when nothing is selected and when the selection is of another kind,
  // so callers need a single test for the two cases.
  return stage ? std::dynamic_pointer_cast<Kind>(stage->getselectionobject()) : nullptr;
}

// Kind defaults to MObject, so a call without a template argument accepts any selected object,
// while withselected<MObjectSource> skips everything that is not a source.
template <class Kind = MObject, class Fn>
void withselected(Fn&& fn) {
  // Kept in a local of its own so that the stage outlives the work on its object; o holds the
  // object itself in the same way.
  const auto stage = currentstage();
  if (const auto o = selected<Kind>(stage)) fn(*o);
}

// The return type is an optional of whatever fn returns, worked out with declval without building
// a Kind. So a value of 0 stays distinct from no value: an angvel of 0 comes back as an optional
// holding 0, no selection as an empty one. fn must return by value, since an optional can't hold a
// reference.
template <class Kind, class Fn>
auto readselected(Fn&& fn) -> std::optional<decltype(fn(std::declval<Kind&>()))> {
  const auto stage = currentstage();
  if (const auto o = selected<Kind>(stage)) return fn(*o);
  return std::nullopt;
}

}  // namespace

// --- placing tool and touch handler ---

void StageServicesAdapter::setPhysic_shape_type(int type) {
  withstage([type](MStage& s) { s.physic_shape_type = type; });
}

void StageServicesAdapter::touches_began(const tarvo::TouchSet& touches) {
  // Capturing by reference is fine here: the helpers run the lambda before they return, while
  // touches still exists.
  withtouches([&](MTouches& t) { t.touches_began(touches); });
}

void StageServicesAdapter::touches_moved(const tarvo::TouchSet& touches) {
  withtouches([&](MTouches& t) { t.touches_moved(touches); });
}

void StageServicesAdapter::touches_ended(const tarvo::TouchSet& touches) {
  withtouches([&](MTouches& t) { t.touches_ended(touches); });
}

void StageServicesAdapter::addundo() {
  withstage([](MStage& s) { s.undomanager().addundo(); });
}

// --- mixer knobs ---

float StageServicesAdapter::mixersettings_get(int family, int knob) const {
  // Without a stage the answer is 0, which a caller can't tell from a knob that stands at 0.
  return readstage<float>([=](MStage& s) { return s.mixersettings_get(family, knob); });
}

void StageServicesAdapter::mixersettings_set(int family, int knob, float value) {
  withstage([=](MStage& s) { s.mixersettings_set(family, knob, value); });
}

// --- stage settings ---

float StageServicesAdapter::physic_speed_ratio() const {
  return readstage<float>([](MStage& s) { return s.physic_speed_ratio; });
}

void StageServicesAdapter::setPhysic_speed_ratio(float v) {
  withstage([v](MStage& s) { s.physic_speed_ratio = v; });
}

float StageServicesAdapter::physic_gravity_ratio() const {
  return readstage<float>([](MStage& s) { return s.physic_gravity_ratio; });
}

void StageServicesAdapter::setPhysic_gravity_ratio(float v) {
  // Stores the ratio and nothing more; physic_gravity_update() is a separate call that the control
  // has to make itself.
  withstage([v](MStage& s) { s.physic_gravity_ratio = v; });
}

void StageServicesAdapter::physic_gravity_update() {
  withstage([](MStage& s) { s.physic_gravity_update(); });
}

float StageServicesAdapter::scaletimescale() const {
  return readstage<float>([](MStage& s) { return s.scaletimescale; });
}

void StageServicesAdapter::setScaletimescale(float v) {
  // As with gravity, only the field is set here; scaletimeupdate() is forwarded separately.
  withstage([v](MStage& s) { s.scaletimescale = v; });
}

void StageServicesAdapter::scaletimeupdate() {
  withstage([](MStage& s) { s.scaletimeupdate(); });
}

void StageServicesAdapter::setPhysic_transform_ratio(float v) {
  withstage([v](MStage& s) { s.physic_transform_ratio = v; });
}

// --- the selected object ---

bool StageServicesAdapter::hasselection() const {
  // Answers false both without a stage and with a stage where nothing is selected.
  return readstage<bool>([](MStage& s) { return s.getselectionobject() != nullptr; });
}

std::optional<float> StageServicesAdapter::selection_transform_ratio() const {
  return readselected<MObject>([](MObject& o) { return o.transform_ratio; });
}

void StageServicesAdapter::selection_imgviewtransformupdate(float t) {
  // Does nothing when no object is selected. This and selection_shapetransformupdate() are
  // separate calls: neither one triggers the other here.
  withselected([t](MObject& o) { o.imgviewtransformupdate(t); });
}

void StageServicesAdapter::selection_shapetransformupdate(float t) {
  withselected([t](MObject& o) { o.shapetransformupdate(t); });
}

// The layers are both the shape's categories and its mask; a moving ball
// keeps its family's group.
void StageServicesAdapter::selection_setLayers(uint32_t layers) {
  withselected([layers](MObject& o) { o.setlayers(layers); });
}

void StageServicesAdapter::selection_setImgsize(int size) {
  // Sets the number only; selection_imgupdate() is the separate call for the picture.
  withselected([size](MObject& o) { o.imgsize = size; });
}

void StageServicesAdapter::selection_imgupdate() {
  withselected([](MObject& o) { o.imgupdate(); });
}

tarvo::Value StageServicesAdapter::selection_object2dict() const {
  // The optional is flattened here: no selection gives a default-built Value, so the caller gets
  // no empty optional to test.
  return readselected<MObject>([](MObject& o) { return o.object2dict(); }).value_or(tarvo::Value());
}

void StageServicesAdapter::objectselectionview_updateframe() {
  // Goes to the stage's own selection view, not to the selected object, so it is called even when
  // nothing is selected.
  withstage([](MStage& s) { s.objectselectionview.updateframe(); });
}

void StageServicesAdapter::timeline_addobjectevent(int event, const tarvo::Value& data) {
  withstage([&](MStage& s) { s.timeline().addobjectevent(event, data); });
}

std::optional<float> StageServicesAdapter::selection_angvel() const {
  return readselected<MObject>([](MObject& o) { return o.angvel; });
}

void StageServicesAdapter::selection_updateangvel(float a) {
  withselected([a](MObject& o) { o.updateangvel(a); });
}

// --- the selected source ---

std::optional<int> StageServicesAdapter::selection_sourcecollcountbeforedie() const {
  // Empty unless the selection itself is a source; other sources on the stage don't count.
  return readselected<MObjectSource>([](MObjectSource& o) { return o.sourcecollcountbeforedie(); });
}

void StageServicesAdapter::selection_setSourcecollcountbeforedie(int n) {
  // Changes the count only; selection_lifetimeobjectsupdate() is forwarded on its own.
  withselected<MObjectSource>([n](MObjectSource& o) { o.setSourcecollcountbeforedie(n); });
}

void StageServicesAdapter::selection_lifetimeobjectsupdate() {
  withselected<MObjectSource>([](MObjectSource& o) { o.lifetimeobjectsupdate(); });
}

std::optional<float> StageServicesAdapter::selection_impulseratio() const {
  return readselected<MObjectSource>([](MObjectSource& o) { return o.impulseratio(); });
}

void StageServicesAdapter::selection_setImpulseratio(float v) {
  // The ratio and the angle are set one by one, and neither setter here calls
  // selection_updateimpulse(), so a control can change both and then update once.
  withselected<MObjectSource>([v](MObjectSource& o) { o.setImpulseratio(v); });
}

std::optional<float> StageServicesAdapter::selection_impulseangle() const {
  return readselected<MObjectSource>([](MObjectSource& o) { return o.impulseangle(); });
}

void StageServicesAdapter::selection_setImpulseangle(float a) {
  withselected<MObjectSource>([a](MObjectSource& o) { o.setImpulseangle(a); });
}

void StageServicesAdapter::selection_updateimpulse() {
  withselected<MObjectSource>([](MObjectSource& o) { o.updateimpulse(); });
}

// --- the selected LFO and switcher ---

std::optional<float> StageServicesAdapter::selection_lfofrequency() const {
  return readselected<MObjectLfo>([](MObjectLfo& o) { return o.lfofrequency; });
}

void StageServicesAdapter::selection_setLfofrequency(float f) {
  // Writes the field directly, with no range check here: the value is stored as the control gives
  // it. With any other kind selected nothing is written.
  withselected<MObjectLfo>([f](MObjectLfo& o) { o.lfofrequency = f; });
}

std::optional<int> StageServicesAdapter::selection_collthreshold() const {
  // Empty for any selection that is not a switcher, so 0 here is a real threshold.
  return readselected<MObjectSwitcher>([](MObjectSwitcher& o) { return o.collthreshold; });
}

void StageServicesAdapter::selection_setCollthreshold(int h) {
  // Like the frequency, stored as given and ignored unless a switcher is selected.
  withselected<MObjectSwitcher>([h](MObjectSwitcher& o) { o.collthreshold = h; });
}
