// MObjectSwitcher: a disc (shape code 30) linked to one other stage object. It
// counts the balls that hit it and flips the linked object's `active` flag
// every `collthreshold` hits: an inactive ball is silent and dimmed, an inactive
// source releases nothing. The link line is drawn from the switcher to the
// object while one is attached.
#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "stage/objects/MObject.h"
#include "stage/objects/StageLink.h"

class MObjectSwitcher : public MObject {
 public:
  // centre in view points (y down); nullptr for a non-finite centre or a bad ratio.
  static std::shared_ptr<MObjectSwitcher> make(MStage* stage, int type, cpVect center, float ratio);
  MObjectSwitcher(MStage* stage, int type);
  ~MObjectSwitcher() override;

  // Links the switcher to `o`: state back to on, count to zero; o's `active` is left alone.
  void switcherattachobject(const std::shared_ptr<MObject>& o);
  // Observer of "SWITCHER_DETACH_OBJECT": lets go when the object leaving is the attached one.
  void switcherdetachobject(const tarvo::Notification& n);
  // Re-links a switcher rebuilt from a song to the object `attachedobjectID` names,
  // once every object of the song exists. Keeps the stored `on` and count.
  void relinkattachedobject();

  void collision() override;
  void updatelayer() override;
  void imgupdate() override;
  tarvo::Value object2dict() const override;

  bool objectisnil() const { return !object_; }
  const std::shared_ptr<MObject>& getobject() const { return object_; }
  const StageLink& link() const { return link_; }

  bool on = true;
  int collthreshold = 1;
  int currentcollcount = 0;
  // ID of the object to link after loading; -1 when none.
  int attachedobjectID = -1;

 private:
  void build(cpVect center, float ratio);
  void dropobject();

  std::shared_ptr<MObject> object_;
  StageLink link_;
  tarvo::ObserverToken detachObserver_;
};
