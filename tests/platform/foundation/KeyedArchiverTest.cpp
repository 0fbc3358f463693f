/*
 * Object trees are written with KeyedArchiver and read back with KeyedUnarchiver, which finds the
 * class to build through ArchiveRegistry by the name stored in the archive. The fixture registers
 * the common classes before each test, and tests that need another class register it and undo that
 * before their assertions. The written layout is also checked from outside, by Python's plistlib
 * and, when built in, by libplist. The later tests go the other way: ArchiveBuilder assembles
 * "$objects" tables by hand, so that damaged, cyclic, very deep or oddly ordered archives reach
 * the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "TestFiles.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#ifdef TARVO_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

using tarvo::Archivable;
using tarvo::ArchiveRegistry;
using tarvo::BinaryPlist;
using tarvo::BinaryPlistWriter;
using tarvo::KeyedArchiver;
using tarvo::KeyedUnarchiver;
using tarvo::Value;

namespace {

// A model-like object with every kind of field and child objects.
class TestNode : public Archivable {
 public:
  std::string className() const override { return "TestNode"; }
  // The keys and kinds here must match those in initWithCoder; a key missing there, or read as
  // another kind, comes back as a default without an error.
  void encodeWithCoder(KeyedArchiver& c) const override {
    c.encodeInt("count", count);
    c.encodeInt64("big", big);
    c.encodeFloat("ratio", ratio);
    c.encodeDouble("precise", precise);
    c.encodeBool("on", on);
    c.encodeString("name", name);
    c.encodeBytes("blob", blob);
    c.encodeObject("child", child);
    c.encodeObject("other", other);
    c.encodeValue("extra", extra);
  }
  // The defaults -1 and "?" differ from the fields' own initial values, so a key that was not
  // found shows up in the result. Missing keys do not make it fail.
  bool initWithCoder(KeyedUnarchiver& c) override {
    count = c.decodeInt("count", -1);
    big = c.decodeInt64("big");
    ratio = c.decodeFloat("ratio");
    precise = c.decodeDouble("precise");
    on = c.decodeBool("on");
    name = c.decodeString("name", "?");
    blob = c.decodeBytes("blob");
    child = c.decodeObjectOf<TestNode>("child");
    other = c.decodeObjectOf<TestNode>("other");
    extra = c.decodeValue("extra");
    return true;
  }

  int count = 0;
  int64_t big = 0;
  float ratio = 0;
  double precise = 0;
  bool on = false;
  std::string name;
  std::vector<uint8_t> blob;
  // Shared pointers let two parents hold the same node, which the identity checks depend on.
  std::shared_ptr<TestNode> child, other;
  Value extra;
};

// Refuses every archive.
class Picky : public Archivable {
 public:
  std::string className() const override { return "Picky"; }
  void encodeWithCoder(KeyedArchiver&) const override {}
  // Returning false makes the whole unarchiving fail; the "object refuses its archive" case
  // expects "could not be read" for it.
  bool initWithCoder(KeyedUnarchiver&) override { return false; }
};

class KeyedArchiverTest : public ::testing::Test {
 protected:
  // Runs before each test, so the names are bound to these classes even after a test that
  // registered another class under one of them.
  void SetUp() override {
    ArchiveRegistry::registerClass<TestNode>("TestNode");
    ArchiveRegistry::registerClass<Picky>("Picky");
  }
};

// Builds three nodes: the root, its child, and one shared node that is reached from the root, from
// the child and from inside the extra dictionary. Several tests rely on these exact values, the
// Python script among them.
std::shared_ptr<TestNode> sampleTree() {
  auto root = std::make_shared<TestNode>();
  root->count = 42;
  // Needs more than 32 bits, so a value cut to an int would not survive the round trip.
  root->big = -(1LL << 40);
  root->ratio = 0.1f;
  root->precise = M_PI;
  root->on = true;
  root->name = "root \xc3\xa9";
  root->blob = {0, 1, 2, 255};
  auto shared = std::make_shared<TestNode>();
  shared->name = "shared";
  shared->count = 7;
  root->child = std::make_shared<TestNode>();
  root->child->name = "child";
  root->child->other = shared;
  root->other = shared;  // reached twice
  Value extra = Value::dictionary();
  extra.set("int", 5).set("real", 0.5).set("bool", true).set("string", "s").set("data", Value::data("ab", 2));
  // The array ends with a null value, which must keep its place: three elements come back, not
  // two.
  extra.set("date", Value::date(1000.5)).set("array", Value::array().append(1).append("two").append(Value()));
  extra.set("object", Value(Value::ObjectRef(shared)));
  extra.set("nested", Value::array().append(Value::dictionary().set("k", Value::array().append(3))));
  root->extra = extra;
  return root;
}

}  // namespace

TEST_F(KeyedArchiverTest, RoundTripsNestedObjectsAndEveryValueKind) {
  auto root = sampleTree();
  auto bytes = KeyedArchiver::archivedData(*root);
  std::string error;
  // The cast gives null both when unarchiving fails and when an object of another class comes
  // back, so the assertion below covers both.
  auto back = std::dynamic_pointer_cast<TestNode>(KeyedUnarchiver::unarchiveData(bytes, &error));
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->count, 42);
  EXPECT_EQ(back->big, -(1LL << 40));
  EXPECT_EQ(back->ratio, 0.1f);  // stored as a 4-byte real, read back exactly
  EXPECT_EQ(back->precise, M_PI);
  EXPECT_TRUE(back->on);
  EXPECT_EQ(back->name, "root \xc3\xa9");
  EXPECT_EQ(back->blob, (std::vector<uint8_t>{0, 1, 2, 255}));
  ASSERT_TRUE(back->child);
  EXPECT_EQ(back->child->name, "child");
  // The child's own child was never set, and a null object must come back as null rather than as
  // an empty node.
  EXPECT_FALSE(back->child->child);
  const Value& x = back->extra;
  EXPECT_EQ(x["int"].asInt(), 5);
  EXPECT_EQ(x["real"].asReal(), 0.5);
  // Checks the type and not the value, so a boolean stored as the integer 1 would be noticed.
  EXPECT_EQ(x["bool"].type(), Value::Type::Bool);
  EXPECT_EQ(x["string"].asString(), "s");
  EXPECT_EQ(x["data"].asData(), (Value::DataType{'a', 'b'}));
  EXPECT_EQ(x["date"].asDate().seconds, 1000.5);
  ASSERT_EQ(x["array"].size(), 3u);
  EXPECT_EQ(x["array"][1].asString(), "two");
  EXPECT_TRUE(x["array"][2].isNull());
  EXPECT_EQ(x["nested"][0]["k"][0].asInt(), 3);
}

TEST_F(KeyedArchiverTest, ContainersDecodeByKind) {
  class Holder : public Archivable {
   public:
    std::string className() const override { return "Holder"; }
    void encodeWithCoder(KeyedArchiver& c) const override {
      c.encodeValue("list", Value::array().append(1).append(2));
      c.encodeValue("map", Value::dictionary().set("a", "b"));
    }
    bool initWithCoder(KeyedUnarchiver& c) override {
      list = c.decodeArray("list");
      map = c.decodeDictionary("map");
      // Asks for the array under "list" as a dictionary. A container of the wrong kind reads as an
      // empty one, just like the missing key below, and does not fail the object.
      listAsMap = c.decodeDictionary("list");
      missing = c.decodeArray("missing");
      return true;
    }
    Value::ArrayType list, missing;
    Value::DictionaryType map, listAsMap;
  } original;
  ArchiveRegistry::registerClass<Holder>("Holder");
  auto back = std::dynamic_pointer_cast<Holder>(
      KeyedUnarchiver::unarchiveData(KeyedArchiver::archivedData(original)));
  // Done before the assertions, since a failing ASSERT returns at once and would leave this local
  // class registered for later tests.
  ArchiveRegistry::unregisterClass("Holder");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->list.size(), 2u);
  EXPECT_EQ(back->list[1].asInt(), 2);
  EXPECT_EQ(back->map["a"].asString(), "b");
  EXPECT_TRUE(back->listAsMap.empty());
  EXPECT_TRUE(back->missing.empty());
}

TEST_F(KeyedArchiverTest, SharedObjectsAreWrittenOnceAndComeBackAsOneInstance) {
  auto root = sampleTree();
  auto back =
      std::dynamic_pointer_cast<TestNode>(KeyedUnarchiver::unarchiveData(KeyedArchiver::archivedData(*root)));
  ASSERT_TRUE(back && back->other && back->child);
  // Compares addresses, not contents: equal copies of the shared node would pass a check by name
  // but not this one.
  EXPECT_EQ(back->other.get(), back->child->other.get());
  EXPECT_EQ(back->other.get(), back->extra["object"].asObject().get());
  EXPECT_EQ(back->other->name, "shared");
  // The file holds one object dictionary per distinct node: root, child, shared.
  auto plist = BinaryPlist::read(KeyedArchiver::archivedData(*root));
  ASSERT_TRUE(plist);
  int nodes = 0;
  // Only the nodes have both a "name" and a "$class"; class entries have "$classname", and the
  // archived containers keep their items under "NS." keys. A copy per reference would give root,
  // child and three shared nodes, so 5 instead of 3.
  for (const auto& o : (*plist)["$objects"].asArray())
    if (o.contains("name") && o.contains("$class")) ++nodes;
  EXPECT_EQ(nodes, 3);
}

TEST_F(KeyedArchiverTest, MissingAndWrongKindKeysReadAsDefaults) {
  class Reader : public Archivable {
   public:
    // The archive gets the name "TestNode", so whichever class is registered under that name at
    // reading time is the one that is built.
    std::string className() const override { return "TestNode"; }
    void encodeWithCoder(KeyedArchiver& c) const override {
      c.encodeString("text", "abc");
      c.encodeInt("number", 3);
      c.encodeValue("boxed", Value(2.5));
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
  } writer;
  class Probe : public Archivable {
   public:
    std::string className() const override { return "Probe"; }
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(KeyedUnarchiver& c) override {
      intFromText = c.decodeInt("text", -1);
      textFromNumber = c.decodeString("number", "none");
      boxedAsInt = c.decodeInt("boxed", -1);
      missing = c.decodeDouble("missing", 9.5);
      hasText = c.containsValueForKey("text");
      hasMissing = c.containsValueForKey("missing");
      objectFromText = c.decodeObject("text") != nullptr;
      return true;
    }
    // The initial values are the opposite of what the test expects, or at least differ from it, so
    // a read that never took place cannot pass.
    int intFromText = 0, boxedAsInt = 0;
    std::string textFromNumber;
    double missing = 0;
    bool hasText = false, hasMissing = true, objectFromText = true;
  };
  ArchiveRegistry::registerClass<Probe>("TestNode");  // read the writer's archive with the probe
  auto probe =
      std::dynamic_pointer_cast<Probe>(KeyedUnarchiver::unarchiveData(KeyedArchiver::archivedData(writer)));
  // Puts the usual class back before any assertion can leave the test early.
  ArchiveRegistry::registerClass<TestNode>("TestNode");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->intFromText, -1);
  EXPECT_EQ(probe->textFromNumber, "none");
  // Conversion to an integer drops the fraction, so 2.5 reads as 2, unlike the text above, which
  // is no number and gives the default -1.
  EXPECT_EQ(probe->boxedAsInt, 2);  // numbers read as any numeric kind
  EXPECT_EQ(probe->missing, 9.5);
  EXPECT_TRUE(probe->hasText);
  EXPECT_FALSE(probe->hasMissing);
  EXPECT_FALSE(probe->objectFromText);
}

TEST_F(KeyedArchiverTest, ArchiveToFileWritesAtomically) {
  tarvo::testing::TempFolder folder;
  auto root = sampleTree();
  std::string path = folder.file("song");
  ASSERT_TRUE(KeyedArchiver::archiveToFile(*root, path));
  std::string error;
  auto back = std::dynamic_pointer_cast<TestNode>(KeyedUnarchiver::unarchiveFile(path, &error));
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->count, 42);
  // The folders of the path do not exist, and the archiver is expected to report failure instead
  // of making them.
  EXPECT_FALSE(KeyedArchiver::archiveToFile(*root, folder.file("no/such/folder/song")));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveFile(folder.file("absent"), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(KeyedArchiverTest, PythonSeesTheKeyedArchiveLayout) {
  if (!tarvo::testing::havePython()) GTEST_SKIP() << "python3 not available";
  tarvo::testing::TempFolder folder;
  ASSERT_TRUE(KeyedArchiver::archiveToFile(*sampleTree(), folder.file("archive")));
  // A failed assert ends Python with a non-zero status, which is what the test sees. The raw
  // string leaves the backslashes for Python to interpret. Numbers, booleans and raw bytes sit
  // directly in the object's dictionary, while strings, containers and child objects are UIDs,
  // that is, indexes into "$objects". Index 0 is "$null" and the root comes right after it, at 1.
  const char* script = R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d['$archiver'] == 'NSKeyedArchiver', d['$archiver']
assert d['$version'] == 100000
o = d['$objects']
assert o[0] == '$null'
top = d['$top']['root']
assert isinstance(top, plistlib.UID) and top.data == 1
root = o[top.data]
cls = o[root['$class'].data]
assert cls['$classname'] == 'TestNode' and cls['$classes'] == ['TestNode', 'NSObject'], cls
assert root['count'] == 42 and type(root['count']) is int       # primitives inline
assert root['on'] is True
assert abs(root['ratio'] - 0.1) < 1e-6
assert root['blob'] == b'\x00\x01\x02\xff'                        # raw bytes inline as data
assert o[root['name'].data] == 'root \u00e9'                      # strings are objects
assert root['other'] == o[root['child'].data]['other']            # shared object: one UID
extra = o[root['extra'].data]
assert o[extra['$class'].data]['$classname'] == 'NSMutableDictionary'
keys = [o[k.data] for k in extra['NS.keys']]
vals = dict(zip(keys, [o[v.data] for v in extra['NS.objects']]))
assert vals['int'] == 5 and vals['string'] == 's' and vals['data'] == b'ab'
arr = vals['array']
assert o[arr['$class'].data]['$classname'] == 'NSMutableArray'
assert [x.data for x in arr['NS.objects']][2] == 0                # null is UID 0, "$null"
assert o[vals['date']['$class'].data]['$classname'] == 'NSDate' and vals['date']['NS.time'] == 1000.5
)";
  EXPECT_EQ(tarvo::testing::runPython(folder, script, folder.file("archive")), 0);
}

#ifdef TARVO_HAVE_LIBPLIST
TEST_F(KeyedArchiverTest, LibplistReadsTheArchive) {
  auto bytes = KeyedArchiver::archivedData(*sampleTree());
  plist_t p = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &p);
  ASSERT_NE(p, nullptr);
  char* archiver = nullptr;
  plist_get_string_val(plist_dict_get_item(p, "$archiver"), &archiver);
  ASSERT_NE(archiver, nullptr);
  EXPECT_STREQ(archiver, "NSKeyedArchiver");
  // The string getters hand out copies that the caller frees. The nodes taken from dictionaries
  // and arrays still belong to the tree and go with plist_free at the end.
  free(archiver);
  uint64_t version = 0;
  plist_get_uint_val(plist_dict_get_item(p, "$version"), &version);
  EXPECT_EQ(version, 100000u);
  plist_t root = plist_dict_get_item(plist_dict_get_item(p, "$top"), "root");
  ASSERT_EQ(plist_get_node_type(root), PLIST_UID);
  uint64_t rootUid = 0;
  plist_get_uid_val(root, &rootUid);
  plist_t objects = plist_dict_get_item(p, "$objects");
  ASSERT_EQ(plist_get_node_type(objects), PLIST_ARRAY);
  char* null = nullptr;
  plist_get_string_val(plist_array_get_item(objects, 0), &null);
  ASSERT_NE(null, nullptr);
  EXPECT_STREQ(null, "$null");
  free(null);
  // The UID found under "$top" is used directly as an index into "$objects", the same step the
  // unarchiver has to take.
  plist_t rootDict = plist_array_get_item(objects, static_cast<uint32_t>(rootUid));
  ASSERT_EQ(plist_get_node_type(rootDict), PLIST_DICT);
  uint64_t count = 0;
  plist_get_uint_val(plist_dict_get_item(rootDict, "count"), &count);
  EXPECT_EQ(count, 42u);
  plist_free(p);
}
#endif

// --- Hostile archives ------------------------------------------------------

namespace {

// Builds a keyed archive from hand-made "$objects" entries.
struct ArchiveBuilder {
  BinaryPlistWriter w;
  // The position of an entry in this vector is its UID, so the order of the add calls decides
  // every reference in the archive.
  std::vector<BinaryPlistWriter::Ref> objects;
  // Entry 0 is "$null", so the first add returns 1.
  ArchiveBuilder() { objects.push_back(w.addString("$null")); }
  // Returns the UID of the new entry. It does not look at what is added, so an entry may refer to
  // a UID that comes later or never exists.
  uint64_t add(BinaryPlistWriter::Ref r) {
    objects.push_back(r);
    return objects.size() - 1;
  }
  // Makes a dictionary whose keys are plain strings and whose values are used as given. It is not
  // an archive object until it is passed to add.
  BinaryPlistWriter::Ref dict(std::vector<std::pair<std::string, BinaryPlistWriter::Ref>> entries) {
    std::vector<BinaryPlistWriter::Ref> k, v;
    for (auto& [key, value] : entries) {
      k.push_back(w.addString(key));
      v.push_back(value);
    }
    return w.addDict(k, v);
  }
  // Adds the entry that "$class" UIDs point to: the class name, and the chain of the name and
  // NSObject.
  uint64_t addClass(const std::string& name) {
    BinaryPlistWriter::Ref chain[2] = {w.addString(name), w.addString("NSObject")};
    return add(dict({{"$classname", w.addString(name)}, {"$classes", w.addArray(chain, 2)}}));
  }
  // The root UID is written unchecked, which is how the out-of-range root is made; withTop set to
  // false leaves out the entry that names the root. The builder's writer is finished here, so this
  // is the last call.
  std::vector<uint8_t> finish(uint64_t root, bool withTop = true) {
    std::vector<std::pair<std::string, BinaryPlistWriter::Ref>> top = {
        {"$archiver", w.addString("NSKeyedArchiver")},
        {"$version", w.addInt(100000)},
        {"$objects", w.addArray(objects)}};
    if (withTop) top.push_back({"$top", dict({{"root", w.addUid(root)}})});
    return w.finish(dict(top));
  }
};

// Objects 1..n: node i holds node i+1 under "child".
std::vector<uint8_t> deepNodes(int n) {
  ArchiveBuilder b;
  // The class is added after the nodes, so its UID is worked out beforehand. With n = 3 the nodes
  // take 1, 2 and 3, and the class lands on 4.
  uint64_t cls = 1 + static_cast<uint64_t>(n);
  for (int i = 1; i <= n; ++i) {
    std::vector<std::pair<std::string, BinaryPlistWriter::Ref>> e = {{"$class", b.w.addUid(cls)}};
    // The last node gets no child, which ends the chain; the next UID would be the class entry.
    if (i < n) e.push_back({"child", b.w.addUid(static_cast<uint64_t>(i) + 1)});
    b.add(b.dict(e));
  }
  b.addClass("TestNode");
  return b.finish(1);
}

// Objects 1..n: NSMutableArray i holds array i+1.
std::vector<uint8_t> deepArrays(int n) {
  ArchiveBuilder b;
  uint64_t cls = 1 + static_cast<uint64_t>(n);
  for (int i = 1; i <= n; ++i) {
    auto next = b.w.addUid(static_cast<uint64_t>(i) + 1);
    // The innermost array is given a length of 0, so the reference prepared for it, which would
    // lead to the class entry, is not used.
    b.add(b.dict({{"$class", b.w.addUid(cls)}, {"NS.objects", b.w.addArray(&next, i < n ? 1 : 0)}}));
  }
  b.addClass("NSMutableArray");
  return b.finish(1);
}

// One damaged archive and a piece of the message it must produce. Matching the text makes sure the
// archive is refused for the intended reason and not for some other one.
struct BadArchive {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* errorPart;  // expected in the error text
};

// In each block the UIDs follow from the order of the add calls, so moving or inserting one
// changes what the later numbers refer to.
std::vector<BadArchive> badArchives() {
  std::vector<BadArchive> cases;
  cases.push_back({"not a plist", std::vector<uint8_t>(64, 'x'), "not a binary property list"});
  cases.push_back(
      {"plain plist", BinaryPlist::write(Value::dictionary().set("a", 1)), "not a keyed archive"});
  {
    ArchiveBuilder b;
    b.addClass("TestNode");
    cases.push_back({"missing $top", b.finish(1, false), "$top"});
  }
  {
    ArchiveBuilder b;
    uint64_t cls = b.addClass("TestNode");
    // The class is entry 1 and this node is entry 2, so 99 is far past the end of the table. The
    // node itself is sound; only following its child fails.
    b.add(b.dict({{"$class", b.w.addUid(cls)}, {"child", b.w.addUid(99)}}));
    cases.push_back({"UID out of range", b.finish(2), "out of range"});
  }
  {
    ArchiveBuilder b;
    cases.push_back({"root UID out of range", b.finish(1000), "out of range"});
  }
  {
    ArchiveBuilder b;  // 1 -> 2 -> 1
    // The two nodes take 1 and 2, so the class added after them is 3. Each node is still being
    // read when the other leads back to it.
    uint64_t cls = 3;
    b.add(b.dict({{"$class", b.w.addUid(cls)}, {"child", b.w.addUid(2)}}));
    b.add(b.dict({{"$class", b.w.addUid(cls)}, {"child", b.w.addUid(1)}}));
    b.addClass("TestNode");
    cases.push_back({"cyclic objects", b.finish(1), "cyclic"});
  }
  {
    ArchiveBuilder b;  // an array holding itself
    auto self = b.w.addUid(1);
    b.add(b.dict({{"$class", b.w.addUid(2)}, {"NS.objects", b.w.addArray(&self, 1)}}));
    b.addClass("NSMutableArray");
    cases.push_back({"array holding itself", b.finish(1), "cyclic"});
  }
  {
    ArchiveBuilder b;
    b.add(b.dict({{"count", b.w.addInt(1)}}));
    cases.push_back({"object without $class", b.finish(1), "$class"});
  }
  {
    ArchiveBuilder b;
    // The UID is valid and in range, but the entry it leads to is a string and not a class
    // dictionary.
    auto name = b.add(b.w.addString("TestNode"));
    b.add(b.dict({{"$class", b.w.addUid(name)}}));
    cases.push_back({"$class is a string", b.finish(2), "$class"});
  }
  {
    ArchiveBuilder b;
    b.add(b.dict({{"$class", b.w.addInt(3)}}));
    cases.push_back({"$class is not a UID", b.finish(1), "$class"});
  }
  {
    ArchiveBuilder b;
    uint64_t cls = b.add(b.dict({{"$classes", b.w.addArray(nullptr, 0)}}));
    b.add(b.dict({{"$class", b.w.addUid(cls)}}));
    cases.push_back({"class without $classname", b.finish(2), "$classname"});
  }
  {
    ArchiveBuilder b;
    uint64_t cls = b.addClass("NoSuchClass");
    b.add(b.dict({{"$class", b.w.addUid(cls)}}));
    cases.push_back({"unknown class", b.finish(2), "unknown class"});
  }
  {
    ArchiveBuilder b;
    uint64_t cls = b.addClass("Picky");
    b.add(b.dict({{"$class", b.w.addUid(cls)}}));
    cases.push_back({"object refuses its archive", b.finish(2), "could not be read"});
  }
  {
    ArchiveBuilder b;
    uint64_t cls = b.addClass("NSMutableDictionary");
    // The same UID serves as key and as value, so both lists have one element and the key's type
    // is the only thing wrong.
    auto key = b.w.addUid(b.add(b.w.addInt(5)));  // a key that is not a string
    uint64_t d = b.add(b.dict({{"$class", b.w.addUid(cls)},
                               {"NS.keys", b.w.addArray(&key, 1)},
                               {"NS.objects", b.w.addArray(&key, 1)}}));
    cases.push_back({"dictionary key not a string", b.finish(d), "key"});
  }
  // Far beyond what reading by recursion could be expected to survive on an ordinary stack, so the
  // depth must be refused on the way down. Objects and arrays each get a case.
  cases.push_back({"100,000-deep objects", deepNodes(100000), "too deep"});
  cases.push_back({"100,000-deep arrays", deepArrays(100000), "too deep"});
  {
    // 40 levels of arrays holding the level below twice: 2^40 values if expanded.
    ArchiveBuilder b;
    uint64_t cls = b.addClass("NSMutableArray");
    // Each round wraps the entry below in an array that names it twice, so one more entry doubles
    // the values: 2 after the first round, 4 after the second. The file stays tiny, nothing is
    // cyclic and 40 levels are not deep, so only a limit on the expanded amount can stop it.
    uint64_t below = b.add(b.w.addInt(1));
    for (int i = 0; i < 40; ++i) {
      BinaryPlistWriter::Ref two[2] = {b.w.addUid(below), b.w.addUid(below)};
      below = b.add(b.dict({{"$class", b.w.addUid(cls)}, {"NS.objects", b.w.addArray(two, 2)}}));
    }
    auto rootCls = b.addClass("TestNode");
    // The arrays hang under "extra", which TestNode reads with decodeValue, so the expansion
    // happens while an object is being decoded.
    uint64_t root = b.add(b.dict({{"$class", b.w.addUid(rootCls)}, {"extra", b.w.addUid(below)}}));
    cases.push_back({"expansion bomb", b.finish(root), "expands"});
  }
  {
    // An array of 100,000 UIDs of one 64 KB string.
    ArchiveBuilder b;
    uint64_t cls = b.addClass("NSMutableArray");
    uint64_t text = b.add(b.w.addString(std::string(1 << 16, 'a')));
    // The string is stored once, but a copy for each reference would take 100,000 times 65,536
    // bytes, about 6.5 GB. The number of values alone is modest, so the limit has to take their
    // size into account too.
    std::vector<BinaryPlistWriter::Ref> uids(100000, b.w.addUid(text));
    auto rootCls = b.addClass("TestNode");
    uint64_t list = b.add(b.dict({{"$class", b.w.addUid(cls)}, {"NS.objects", b.w.addArray(uids)}}));
    uint64_t root = b.add(b.dict({{"$class", b.w.addUid(rootCls)}, {"extra", b.w.addUid(list)}}));
    cases.push_back({"long string shared 100,000 times", b.finish(root), "expands"});
  }
  return cases;
}

}  // namespace

TEST_F(KeyedArchiverTest, BadArchivesGiveAnErrorNotACrash) {
  for (const auto& c : badArchives()) {
    std::string error;
    // A refused archive gives no object at all, not a partly filled one, and the message is
    // checked on the next line.
    EXPECT_EQ(KeyedUnarchiver::unarchiveData(c.bytes, &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(KeyedArchiverTest, EveryTruncationFailsCleanly) {
  auto good = KeyedArchiver::archivedData(*sampleTree());
  // Tries each length up to 100, where the first bytes of the file are cut, and every 13th after
  // that to keep the test short. The full length is left out because it would succeed.
  for (size_t n = 0; n < good.size(); n += (n < 100 ? 1 : 13)) {
    std::string error;
    EXPECT_EQ(KeyedUnarchiver::unarchiveData(good.data(), n, &error), nullptr) << n;
  }
}

TEST_F(KeyedArchiverTest, NestingBelowTheLimitIsRead) {
  std::string error;
  // Guards the other side of the depth limit: a chain of 200 nodes is still read, while 100,000
  // are refused.
  EXPECT_TRUE(KeyedUnarchiver::unarchiveData(deepNodes(200), &error)) << error;
}

TEST_F(KeyedArchiverTest, NonAsciiKeysAndSubclassesOfRegisteredClasses) {
  // "SubNode" is not registered; its "$classes" chain names TestNode, which is.
  ArchiveBuilder b;
  // The chain runs from the class itself to its ancestors. The reader has to go along it to the
  // first registered name, here TestNode, and build that.
  BinaryPlistWriter::Ref chain[3] = {b.w.addString("SubNode"), b.w.addString("TestNode"),
                                     b.w.addString("NSObject")};
  uint64_t cls =
      b.add(b.dict({{"$classname", b.w.addString("SubNode")}, {"$classes", b.w.addArray(chain, 3)}}));
  uint64_t name = b.add(b.w.addString("n\xc3\xa4me"));
  uint64_t node =
      b.add(b.dict({{"$class", b.w.addUid(cls)}, {"count", b.w.addInt(9)}, {"name", b.w.addUid(name)}}));
  std::string error;
  auto back = std::dynamic_pointer_cast<TestNode>(KeyedUnarchiver::unarchiveData(b.finish(node), &error));
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->count, 9);
  EXPECT_EQ(back->name, "n\xc3\xa4me");

  class Accented : public Archivable {
   public:
    std::string className() const override { return "Accented"; }
    // The key itself is outside ASCII, so it takes a different string form in the property list
    // than the other keys. Reading must look it up by the same UTF-8 bytes.
    void encodeWithCoder(KeyedArchiver& c) const override { c.encodeInt("cl\xc3\xa9", value); }
    bool initWithCoder(KeyedUnarchiver& c) override {
      value = c.decodeInt("cl\xc3\xa9", -1);
      return true;
    }
    int value = 0;
  } original;
  // Differs from both the initial 0 and the default -1, so only a key that was really found can
  // give 12.
  original.value = 12;
  ArchiveRegistry::registerClass<Accented>("Accented");
  auto copy = std::dynamic_pointer_cast<Accented>(
      KeyedUnarchiver::unarchiveData(KeyedArchiver::archivedData(original)));
  ArchiveRegistry::unregisterClass("Accented");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->value, 12);
}

// Archives written here list a dictionary's keys in order; others may list them
// in any order, or one key twice (its last value counts).
TEST_F(KeyedArchiverTest, DictionaryKeysInAnyOrderAndRepeatedKeys) {
  struct Case {
    const char* name;
    // A list of pairs and not a map, because the order and the repeats are what is being tested.
    std::vector<std::pair<std::string, int>> entries;
    std::map<std::string, int> expected;
  };
  const Case cases[] = {
      {"in order", {{"a", 1}, {"b", 2}, {"c", 3}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"reversed", {{"c", 3}, {"b", 2}, {"a", 1}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"shuffled",
       {{"pos.y", 4}, {"ID", 1}, {"type", 5}, {"angle", 2}},
       {{"ID", 1}, {"angle", 2}, {"pos.y", 4}, {"type", 5}}},
      {"a key twice", {{"b", 1}, {"a", 2}, {"b", 3}}, {{"a", 2}, {"b", 3}}},
  };
  for (const Case& c : cases) {
    ArchiveBuilder b;
    uint64_t cls = b.addClass("NSMutableDictionary");
    std::vector<BinaryPlistWriter::Ref> keys, values;
    for (const auto& [k, v] : c.entries) {
      // Every key gets its own string entry, so in the "a key twice" case the two "b" keys have
      // different UIDs and are equal only by their text. Their values are 1 and then 3, and 3 is
      // the one expected.
      keys.push_back(b.w.addUid(b.add(b.w.addString(k))));
      values.push_back(b.w.addUid(b.add(b.w.addInt(v))));
    }
    uint64_t d = b.add(b.dict(
        {{"$class", b.w.addUid(cls)}, {"NS.keys", b.w.addArray(keys)}, {"NS.objects", b.w.addArray(values)}}));
    const std::vector<uint8_t> bytes = b.finish(d);
    std::string error;
    // The root here is a plain dictionary and not a registered class, so it is read as a value.
    auto v = KeyedUnarchiver::unarchiveValue(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(v && v->isDictionary()) << c.name << ": " << error;
    std::map<std::string, int> got;
    // Copied into a std::map so that the comparison does not depend on the order in which the
    // dictionary lists its entries.
    for (const auto& [k, e] : v->asDictionary()) got[k] = static_cast<int>(e.asInt());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}
