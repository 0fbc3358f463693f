// Contacts are acted on once the physics step has returned: the notes, the
// switcher hits and the tutorial reports they cause run with the space
// unlocked, in the frame of the contact, each contact's effects together and
// in the order of the contacts; then the removals they ask for, each object
// once; then the tutorial reports.
#include <string>
#include <vector>

#include "stage/StageFixture.h"

namespace stagetest {
namespace {

// What the stage made happen, by frame, and whether the space was locked then.
struct Happenings {
  MStage* stage = nullptr;
  int frame = 0;
  std::vector<std::string> seen;
  int whilelocked = 0;
  void add(const std::string& what) {
    if (cpSpaceIsLocked(stage->space())) ++whilelocked;
    seen.push_back(std::to_string(frame) + " " + what);
  }
};

// A circle that tells when it sounds (its hit animation follows each note)
// and when a switcher turns it on or off.
class WatchedBall : public Thing {
 public:
  WatchedBall(MStage* s, int type, cpVect at, Happenings& log) : Thing(s, type, 0, at, 0.5f), log_(log) {}
  void collanimation(float) override { log_.add("note " + std::to_string(ID)); }
  void activeupdate() override {
    log_.add("switched " + std::to_string(ID));
    Thing::activeupdate();
  }
  void leavespace() override {
    log_.add("left " + std::to_string(ID));
    Thing::leavespace();
  }

 private:
  Happenings& log_;
};

// Tells what it hears, and whether the object reported had left the stage by then.
struct WatchingTutorial : TutorialServices {
  Happenings* log = nullptr;
  int swallowed = -1, leaving = -1;  // IDs
  void checktoolsaction(int a) override { log->add("tools " + std::to_string(a) + listed(swallowed)); }
  void shapes_boundsremove() override { log->add("bounds" + listed(leaving)); }
  std::string listed(int id) const { return log->stage->getobjectwithID(id) ? " still listed" : " gone"; }
};

class ContactsTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    setFamilyKit(0, true);
    stage = makeStage();
    log.stage = stage.get();
    watching.log = &log;
    MStage::setTutorialServices(&watching);
  }
  void TearDown() override {
    MStage::setTutorialServices(&tutorial);
    stage.reset();
    StageTest::TearDown();
  }
  std::shared_ptr<WatchedBall> make(int type, double x, double y) {
    auto b = std::make_shared<WatchedBall>(stage.get(), type, cpv(x, y), log);
    stage->objectsadd(b);
    return b;
  }
  std::shared_ptr<MObjectSwitcher> switcher(double x, double y, const std::shared_ptr<MObject>& attached) {
    auto sw = std::dynamic_pointer_cast<MObjectSwitcher>(object(*stage, 30, 1, x, y));
    sw->switcherattachobject(attached);
    return sw;
  }
  int count(const std::string& what) const {
    int n = 0;
    for (const auto& e : log.seen) n += e.find(what) != std::string::npos;
    return n;
  }

  Happenings log;
  WatchingTutorial watching;
  std::unique_ptr<MStage> stage;
};

TEST_F(ContactsTest, ContactsActAfterTheStepInContactOrder) {
  MStage* s = stage.get();
  // Three balls fall together: on a switcher, on a line, into a black hole; a
  // fourth starts just above the stage bounds.
  auto switched = make(1, 900, 100);
  auto sw = switcher(300, 500, switched);
  auto onswitcher = make(0, 300, 300);
  s->objectsadd(MObjectLine::make(s, cpv(450, 500), cpv(550, 500), 1));
  auto online = make(0, 500, 300);
  object(*s, 22, 1, 700, 500);
  auto swallowed = make(0, 700, 300);
  auto leaving = make(0, 100, 300);
  cpBodySetPosition(leaving->body, cpv(100, -15700));
  watching.swallowed = swallowed->ID;
  watching.leaving = leaving->ID;
  s->setContactObserver([&](const MObject* a, const MObject* b, double) {
    log.add("contact " + std::to_string(a ? a->ID : -1) + " " + std::to_string(b ? b->ID : -1));
  });

  log.seen.clear();
  std::vector<std::string> expected;
  for (log.frame = 1; log.frame <= 25; ++log.frame) {
    const size_t from = log.seen.size();
    frames(*s, 1);
    // Each contact's switcher hit and note come with it, before the next
    // contact's; then the objects leave; the tutorial hears last.
    std::vector<std::string> left, told;
    for (size_t i = from; i < log.seen.size(); ++i) {
      const std::string& e = log.seen[i];
      const std::string what = e.substr(e.find(' ') + 1);
      const std::string frame = e.substr(0, e.find(' ') + 1);
      if (what.rfind("left ", 0) == 0) left.push_back(e);
      if (what.rfind("tools ", 0) == 0 || what.rfind("bounds ", 0) == 0) told.push_back(e);
      if (what.rfind("contact ", 0) != 0) continue;
      expected.push_back(e);
      const int a = std::stoi(what.substr(8));
      const int b = std::stoi(what.substr(what.rfind(' ') + 1));
      if (b == sw->ID) expected.push_back(frame + "switched " + std::to_string(switched->ID));
      if (a != leaving->ID) expected.push_back(frame + "note " + std::to_string(a));
    }
    expected.insert(expected.end(), left.begin(), left.end());
    expected.insert(expected.end(), told.begin(), told.end());
  }

  EXPECT_EQ(log.whilelocked, 0) << "acted on inside the physics step";
  EXPECT_EQ(log.seen, expected);
  EXPECT_GE(count(" note " + std::to_string(onswitcher->ID)), 1);
  EXPECT_GE(count(" note " + std::to_string(online->ID)), 1);
  EXPECT_GE(count(" switched " + std::to_string(switched->ID)), 1);
  // The tutorial hears of each removal once the object is off the stage.
  EXPECT_EQ(count(" tools 84 gone"), 1);
  EXPECT_EQ(count(" bounds gone"), 1);
  EXPECT_EQ(count(" listed"), 0);
  EXPECT_EQ(count(" left "), 2);
  EXPECT_EQ(s->getobjectwithID(swallowed->ID), nullptr);
  EXPECT_EQ(s->getobjectwithID(leaving->ID), nullptr);
}

TEST_F(ContactsTest, RecordedContactsActInTheirOrderThenLeaveThenReport) {
  auto switched = make(1, 900, 100);
  auto sw = switcher(300, 500, switched);
  auto mortal = make(0, 100, 300);  // slot 0
  mortal->collcountbeforedie = 1;
  auto other = make(0, 500, 300);  // slot 2
  auto swallowed = make(0, 700, 300);
  auto leaving = make(0, 900, 300);
  watching.swallowed = swallowed->ID;
  watching.leaving = leaving->ID;
  const cpCollisionType onswitcher = StageCollisionTypes::typeFor("switcher");
  auto contact = [&](const std::shared_ptr<MObject>& a, const std::shared_ptr<MObject>& b,
                     cpCollisionType typeb) {
    StageContact c;
    c.a = a;
    c.b = b;
    c.typeb = typeb;
    c.impulse = 20000;
    return c;
  };
  StageContact swallow;
  swallow.kind = StageContact::Kind::Swallow;
  swallow.a = swallowed;
  StageContacts& contacts = stage->contacts();
  contacts.record(contact(mortal, sw, onswitcher));
  contacts.record(swallow);
  contacts.record(contact(other, sw, onswitcher));
  // The mortal ball's count is spent, but it is still on the stage: its hit
  // counts, its note falls in the retrigger window, and it is asked for again.
  contacts.record(contact(mortal, sw, onswitcher));
  contacts.record(contact(leaving, nullptr, StageCollisionTypes::typeFor("stageremovebounds")));
  log.seen.clear();
  clock += 1;  // past the retrigger window of the slots' start
  stage->physic_contacts_apply();

  auto id = [](const std::shared_ptr<MObject>& o) { return std::to_string(o->ID); };
  const std::vector<std::string> expected = {"0 switched " + id(switched),
                                             "0 note " + id(mortal),
                                             "0 switched " + id(switched),
                                             "0 note " + id(other),
                                             "0 switched " + id(switched),
                                             "0 left " + id(mortal),
                                             "0 left " + id(swallowed),
                                             "0 left " + id(leaving),
                                             "0 tools 84 gone",
                                             "0 bounds gone"};
  EXPECT_EQ(log.seen, expected);
  EXPECT_EQ(sw->currentcollcount, 0);
  EXPECT_FALSE(switched->active);
  for (const auto& o : {mortal, swallowed, leaving}) EXPECT_EQ(stage->getobjectwithID(o->ID), nullptr);
  EXPECT_NE(stage->getobjectwithID(other->ID), nullptr);
  EXPECT_TRUE(contacts.recorded().empty());
  EXPECT_TRUE(contacts.removals().empty());
}

}  // namespace
}  // namespace stagetest
