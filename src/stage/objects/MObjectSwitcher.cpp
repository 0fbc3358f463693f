// MObjectSwitcher: creation, hit counting and toggling, attach and detach, the
// link line and the picture (the scale object's disc).
#include "stage/objects/MObjectSwitcher.h"

#include <cmath>

#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

namespace {
// Switches one linked object on and off by counted hits. The link is the shared pointer object_:
// without it collision() and updatelayer() do nothing, and a detach notification clears it through
// dropobject(). attachedobjectID mirrors the link, and after a song is loaded it holds the ID
// until relinkattachedobject() turns it into a pointer. Creation has two steps, the constructor
// and then build(), which makes the body, shape and observer.
const std::array<float, 4> kSwitcherLinkColor = {219 / 255.0f, 202 / 255.0f, 181 / 255.0f, 0.4f};
}

std::shared_ptr<MObjectSwitcher> MObjectSwitcher::make(MStage* stage, int type, cpVect center, float ratio) {
  if (!stage || !std::isfinite(center.x) || !std::isfinite(center.y) || !(ratio > 0) || !std::isfinite(ratio))
    return nullptr;
  auto o = std::make_shared<MObjectSwitcher>(stage, type == 1 ? 1 : 0);
  o->build(center, ratio);
  return o;
}

MObjectSwitcher::MObjectSwitcher(MStage* stage, int type) : MObject(stage, type, ObjectKind::Switcher) {}

MObjectSwitcher::~MObjectSwitcher() { detachObserver_.reset(); }

void MObjectSwitcher::build(cpVect center, float ratio) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  body = getbody(type, shape_type);
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  cpSpaceAddBody(stage_->space(), body);
  shape = getshape(shape_type);
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
  updaterender();
  detachObserver_ = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSwitcherDetachObject,
      [this](const tarvo::Notification& n) { switcherdetachobject(n); });
}

void MObjectSwitcher::switcherattachobject(const std::shared_ptr<MObject>& o) {
  // A switcher holding itself would never be freed.
  if (!o || o.get() == this) return;
  // The old link goes first, because dropobject() also clears the ID and hides the line that are
  // set below.
  dropobject();
  on = true;
  currentcollcount = 0;
  object_ = o;
  attachedobjectID = o->ID;
  link_.show(kSwitcherLinkColor, 0.5f);
  updatelayer();
}

void MObjectSwitcher::dropobject() {
  // The switcher shares ownership, so a linked object cannot be destroyed before this reset.
  object_.reset();
  link_.hide();
  attachedobjectID = -1;
}

void MObjectSwitcher::switcherdetachobject(const tarvo::Notification& n) {
  if (!object_) return;
  auto leaving = n.object.asObjectOf<MObject>();
  // Another stage's object of the same ID is another object.
  if (leaving && leaving->stage() == stage_ && leaving->ID == object_->ID) dropobject();
}

void MObjectSwitcher::relinkattachedobject() {
  if (attachedobjectID < 0) return;
  auto o = stage_->getobjectwithID(attachedobjectID);
  if (!o || o.get() == this) {
    // An ID that names no object, or the switcher itself, is forgotten.
    attachedobjectID = -1;
    return;
  }
  // Attaching resets both values: a stored off state with count 2 would come back as on with 0.
  const bool keepOn = on;
  const int keepCount = currentcollcount;
  switcherattachobject(o);
  on = keepOn;
  currentcollcount = keepCount;
}

void MObjectSwitcher::collision() {
  if (!object_) return;
  // With a threshold of 3, hits 1 and 2 return here, and the third toggles and restarts the count.
  if (++currentcollcount < collthreshold) return;
  on = !on;
  // The object takes the switcher's state and is not flipped itself: one already inactive when
  // attached stays inactive on the first toggle, which turns `on` to false.
  object_->active = on;
  object_->activeupdate();
  currentcollcount = 0;
}

void MObjectSwitcher::updatelayer() {
  if (object_) link_.update(*stage_, body, object_->body);
}

void MObjectSwitcher::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  imgname = MStage::shell().getskinprefix(stage_->currentskin) + "scale_" + std::to_string(size);
}

tarvo::Value MObjectSwitcher::object2dict() const {
  tarvo::Value d = MObject::object2dict();
  d.set(ObjectKindTable::SwitcherKeys::on.name, on);
  d.set(ObjectKindTable::SwitcherKeys::collthreshold.name, collthreshold);
  // Written only while linked, which is why the key is optional in the table.
  if (object_) d.set(ObjectKindTable::SwitcherKeys::attachedobjectID.name, object_->ID);
  return d;
}
