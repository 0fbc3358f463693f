// Fuzz target for the keyed unarchiver: archives naming a registered class
// that reads every kind of field and child objects. Any input must give an
// object or an error; an object must archive and unarchive again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

class FuzzNode : public tarvo::Archivable {
 public:
  std::string className() const override { return "FuzzNode"; }
  void encodeWithCoder(tarvo::KeyedArchiver& c) const override {
    c.encodeInt("i", i);
    c.encodeFloat("f", f);
    c.encodeBool("b", b);
    c.encodeString("s", s);
    c.encodeBytes("d", d);
    c.encodeObject("child", child);
    c.encodeValue("v", v);
  }
  bool initWithCoder(tarvo::KeyedUnarchiver& c) override {
    i = c.decodeInt("i");
    f = c.decodeFloat("f");
    b = c.decodeBool("b");
    s = c.decodeString("s");
    d = c.decodeBytes("d");
    child = c.decodeObjectOf<FuzzNode>("child");
    v = c.decodeValue("v");
    return !c.containsValueForKey("reject");
  }
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;
  std::vector<uint8_t> d;
  std::shared_ptr<FuzzNode> child;
  tarvo::Value v;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    tarvo::ArchiveRegistry::registerClass<FuzzNode>("FuzzNode");
    return true;
  }();
  (void)registered;
  std::string error;
  auto root = tarvo::KeyedUnarchiver::unarchiveData(data, size, &error);
  (void)tarvo::KeyedUnarchiver::unarchiveValue(data, size, &error);
  if (!root) return 0;
  auto bytes = tarvo::KeyedArchiver::archivedData(*root);
  if (!tarvo::KeyedUnarchiver::unarchiveData(bytes, &error)) std::abort();
  return 0;
}
